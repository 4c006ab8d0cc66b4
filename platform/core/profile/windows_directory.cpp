// Finding or making the Windows directory and naming it as a DOS path.

#include "platform/core/profile/windows_directory.h"

#include <cstdlib>
#include <filesystem>
#include <optional>
#include <system_error>

#include "platform/core/disk/drives.h"
#include "platform/core/posix/home_directory.h"
#include "platform/core/posix/text_buffer.h"
#include "platform/core/profile/default_win_ini.h"

namespace platform {
namespace {

// An empty optional means the directory has not been worked out yet. The static is made on the
// first call, so it does not depend on start-up order.
std::optional<std::string>& Cached() {
  static std::optional<std::string> directory;
  return directory;
}

// An absolute path without "." and ".." and without trailing slashes.
std::string Normalised(std::string path) {
  std::filesystem::path normal = std::filesystem::path(path).lexically_normal();
  if (normal.is_relative()) {
    std::error_code error;
    normal = (std::filesystem::current_path(error) / normal).lexically_normal();
  }
  std::string text = normal.string();
  // Normalising keeps a trailing slash, so "/a/b/" is cut to "/a/b" here; the size test leaves the
  // root "/" alone.
  while (text.size() > 1 && text.back() == '/') {
    text.pop_back();
  }
  return text;
}

}  // namespace

// The returned reference points into the cache, so it must not be kept across
// ResetWindowsDirectory.
const std::string& WindowsDirectoryHost() {
  std::optional<std::string>& cached = Cached();
  if (cached) {
    return *cached;
  }
  std::string directory;
  // A variable that is set but empty counts as unset. A relative path is accepted here, since
  // Normalised resolves it against the current directory.
  if (const char* chosen = std::getenv("SEEKPAD_WINDIR"); chosen != nullptr && chosen[0] != '\0') {
    directory = chosen;
  } else if (const char* config = std::getenv("XDG_CONFIG_HOME");
             config != nullptr && config[0] == '/') {
    directory = std::string(config) + "/seekpad";
  } else {
    directory = HomeDirectory() + "/.config/seekpad";
  }
  directory = Normalised(directory);
  std::error_code ignored;
  // A failure to create the directory is not reported; the path is cached and returned all the
  // same.
  std::filesystem::create_directories(directory, ignored);
  WriteDefaultWinIniIfMissing(directory);
  cached = directory;
  return *cached;
}

int GetWindowsDirectory(std::span<char> buffer) {
  const std::string& host = WindowsDirectoryHost();
  std::optional<std::string> dos = DosPath(host);
  if (!dos) {
    // A Windows directory outside every drive gets a drive of its own.
    for (char letter = 'W'; letter >= 'A'; --letter) {
      // The new mapping is what lets the second DosPath call find a name for the same host path.
      if (!IsDriveMapped(letter)) {
        MapDrive(letter, host);
        break;
      }
    }
    dos = DosPath(host);
  }
  return CopyToBuffer(dos.value_or(std::string()), buffer);
}

void ResetWindowsDirectory() { Cached().reset(); }

}  // namespace platform
