// Writing the default WIN.INI into a Windows directory that has none.

#include "platform/core/profile/default_win_ini.h"

#include <sys/stat.h>

#include <cerrno>

#include "platform/core/disk/name_lookup.h"
#include "platform/core/profile/profile_storage.h"

namespace platform {

void WriteDefaultWinIniIfMissing(const std::string& windowsDirectory) {
  std::string winIni = windowsDirectory + "/" + SpellingIn(windowsDirectory, WinIniName);
  struct stat status {};
  if (lstat(winIni.c_str(), &status) != 0 && errno == ENOENT) {
    CreateFileExclusively(winIni, DefaultWinIni);
  }
}

}  // namespace platform
