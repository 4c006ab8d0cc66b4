// Finding the host name that a DOS name stands for in a directory.

#include "platform/core/disk/name_lookup.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <memory>
#include <vector>

#include "platform/core/disk/directory_listing.h"
#include "platform/core/disk/dos_path.h"
#include "platform/core/posix/ascii.h"
#include "platform/core/posix/posix_io.h"

namespace platform {

std::optional<std::string> FindNameIgnoringCase(int directory, std::string_view name,
                                                const NameTaker& take) {
  std::string exact(name);
  if (take(exact)) {
    return exact;
  }
  // Another spelling can only differ where there are letters.
  if (errno != ENOENT || !HasAsciiLetter(name)) {
    return std::nullopt;
  }

  std::vector<std::string> spellings;
  {
    // A descriptor of its own, so the directory's read position is never disturbed.
    // A directory that may be passed but not listed holds no other spelling
    // that could be found.
    UniqueFd listed(openat(directory, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (!listed.IsOpen()) {
      errno = ENOENT;
      return std::nullopt;
    }
    auto listing = std::make_unique<DirectoryListing>(listed.Get());
    DirectoryListing::Entry entry;
    while (listing->Next(&entry)) {
      if (EqualIgnoringAsciiCase(entry.name, name)) {
        spellings.emplace_back(entry.name);
      }
    }
  }
  std::sort(spellings.begin(), spellings.end());
  for (std::string& spelling : spellings) {
    if (take(spelling)) {
      return std::move(spelling);
    }
  }
  errno = ENOENT;
  return std::nullopt;
}

UniqueFd OpenIgnoringCase(int directory, std::string_view name, int flags, std::string* found) {
  UniqueFd fd;
  std::optional<std::string> spelling =
      FindNameIgnoringCase(directory, name, [&](const std::string& candidate) {
        fd.Reset(openat(directory, candidate.c_str(), flags));
        return fd.IsOpen();
      });
  if (spelling) {
    *found = std::move(*spelling);
  }
  return fd;
}

std::string SpellingIn(int directory, std::string_view name) {
  std::optional<std::string> spelling =
      FindNameIgnoringCase(directory, name, [&](const std::string& candidate) {
        struct stat status {};
        return fstatat(directory, candidate.c_str(), &status, AT_SYMLINK_NOFOLLOW) == 0;
      });
  return spelling ? std::move(*spelling) : std::string(name);
}

std::string SpellingIn(const std::string& hostDirectory, std::string_view name) {
  UniqueFd directory(open(hostDirectory.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (!directory.IsOpen()) {
    return std::string(name);
  }
  return SpellingIn(directory.Get(), name);
}

}  // namespace platform
