// Entering and leaving directories on a drive's stack of descriptors.

#include "platform/core/disk/directory_stack.h"

#include <fcntl.h>
#include <linux/openat2.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstring>
#include <iterator>

#include "platform/core/disk/dos_path.h"
#include "platform/core/disk/virtual_mounts.h"
#include "platform/core/lookahead/look_ahead_hooks.h"

namespace platform {

namespace {

constexpr int DirectoryFlags = O_RDONLY | O_DIRECTORY | O_CLOEXEC;
// A root is only passed through on the way to a directory below it: search
// permission is all it needs. Listing it opens it again for reading.
constexpr int PassFlags = O_PATH | O_DIRECTORY | O_CLOEXEC;

// Identities are unique in the process, across drives and resets.
std::uint64_t NewLevelId() {
  static std::uint64_t lastLevelId = 0;
  return ++lastLevelId;
}

// Opens "name/." below a directory, refusing a symbolic link anywhere on the
// way; -1 with errno ENOSYS where the system cannot refuse links so.
int OpenWithoutLinks(int parent, const char* path, int flags) {
  static bool unavailable = false;
  if (!unavailable) {
    open_how how{};
    how.flags = static_cast<std::uint64_t>(flags);
    how.resolve = RESOLVE_NO_SYMLINKS;
    long fd = syscall(SYS_openat2, parent, path, &how, sizeof how);
    // Some sandboxes refuse system calls they do not know with EPERM.
    if (fd >= 0 || (errno != ENOSYS && errno != EPERM)) {
      return static_cast<int>(fd);
    }
    unavailable = true;
  }
  errno = ENOSYS;
  return -1;
}

}  // namespace

DirectoryStack::Level::Level(UniqueFd descriptor, std::size_t dosPathLength)
    : fd(descriptor.Get()),
      owned(std::move(descriptor)),
      dosLength(dosPathLength),
      id(NewLevelId()) {}

DirectoryStack::DirectoryStack(char letter) { Reset(letter); }

void DirectoryStack::Reset(char letter) {
  DropLevelsFrom(0);
  dosPath_ = std::string(1, letter) + ":\\";
}

bool DirectoryStack::OpenRoot(const std::string& hostRoot) {
  if (IsOpen()) {
    return true;
  }
  UniqueFd fd(open(hostRoot.c_str(), PassFlags));
  if (!fd.IsOpen() || VirtualMounts::Instance().IsVirtualDirectory(fd.Get())) {
    return false;
  }
  levels_.emplace_back(std::move(fd), 3);
  dosPath_.resize(3);
  return true;
}

// One opening of "name/." that follows no symbolic link, so a directory
// swapped for a link since the listing is not entered. It also proves the
// directory searchable, which a listing of its own would need, so the
// listing may then read this very descriptor.
bool DirectoryStack::EnterChild(std::string_view name) {
  const Level& top = levels_.back();
  std::size_t length = ChildPathLength(top.dosLength, name.size());
  if (length > MaxPathLength) {
    errno = ENAMETOOLONG;
    return false;
  }
  // A directory the look-ahead has already opened and listed needs no
  // opening of its own; its listing is taken by the search that follows.
  PreparedDirectory prepared = TakePreparedDirectory(top.id, name);
  if (prepared.fd.IsOpen()) {
    const Level& child =
        PushChild(std::move(prepared.fd), length, name, prepared.device, prepared.inode);
    NoteDirectoryEntered(child.id);
    return true;
  }
  std::array<char, MaxPathLength + 3> path;
  name.copy(path.data(), name.size());
  std::memcpy(path.data() + name.size(), "/.", 3);
  UniqueFd fd(OpenWithoutLinks(top.fd, path.data(), DirectoryFlags));
  const bool searchable = fd.IsOpen();
  if (!fd.IsOpen() && (errno == EACCES || errno == ENOSYS)) {
    // Readable but not searchable: entered all the same, and listed as any
    // other directory would be (which then fails). Where links cannot be
    // refused on the way, the name alone is opened, refusing a link, and
    // the listing opens the directory again.
    path[name.size()] = '\0';
    fd.Reset(openat(top.fd, path.data(), DirectoryFlags | O_NOFOLLOW));
  }
  if (!fd.IsOpen()) {
    return false;
  }
  // The scan never meets a virtual mount point listed as such, but one
  // mounted since the listing it can.
  dev_t device = 0;
  ino_t inode = 0;
  if (VirtualMounts::Instance().IsVirtualDirectory(fd.Get(), &device, &inode)) {
    errno = EACCES;
    return false;
  }
  PushChild(std::move(fd), length, name, device, inode).lendable = searchable;
  return true;
}

DirectoryStack::Level& DirectoryStack::PushChild(UniqueFd fd, std::size_t dosPathLength,
                                                 std::string_view name, dev_t device, ino_t inode) {
  if (levels_.back().dosLength != 3) {
    dosPath_.push_back('\\');
  }
  dosPath_.append(name);
  Level& child = levels_.emplace_back(std::move(fd), dosPathLength);
  child.device = device;
  child.inode = inode;
  return child;
}

void DirectoryStack::LeaveToParent() {
  if (levels_.size() <= 1) {
    return;
  }
  DropLevelsFrom(levels_.size() - 1);
  dosPath_.resize(levels_.back().dosLength);
}

LentDirectory DirectoryStack::Lend() {
  Level& level = levels_.back();
  if (!level.lendable) {
    return {};
  }
  level.lendable = false;
  return {std::move(level.owned), level.id, level.device, level.inode};
}

bool DirectoryStack::TakeBack(LentDirectory& lent) {
  // The level is most likely the top one.
  for (auto level = levels_.rbegin(); level != levels_.rend(); ++level) {
    if (level->id == lent.id) {
      level->owned = std::move(lent.fd);
      return true;
    }
  }
  return false;
}

void DirectoryStack::Replace(std::size_t kept, std::vector<Level> opened, std::string dosPath) {
  DropLevelsFrom(kept);
  levels_.insert(levels_.end(), std::make_move_iterator(opened.begin()),
                 std::make_move_iterator(opened.end()));
  dosPath_ = std::move(dosPath);
}

// A level the look-ahead opened holds a descriptor its workers may still be
// reading: it goes back to them rather than being closed here, innermost
// level first, as the look-ahead stacked them.
void DirectoryStack::DropLevelsFrom(std::size_t first) {
  while (levels_.size() > first) {
    NoteDirectoryLeft(levels_.back().id, levels_.back().owned);
    levels_.pop_back();
  }
}

}  // namespace platform
