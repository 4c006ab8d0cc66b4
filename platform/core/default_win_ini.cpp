/*
 * Seeds a Windows directory with a starting profile file, leaving alone whatever already stands
 * under that name.
 */
#include "platform/core/default_win_ini.h"

#include <sys/stat.h>

#include <cerrno>

#include "platform/core/name_lookup.h"
#include "platform/core/profile_storage.h"

namespace platform {

void WriteDefaultWinIniIfMissing(const std::string& windowsDirectory) {
  std::string winIni = windowsDirectory + "/" + SpellingIn(windowsDirectory, WinIniName);
  struct stat status {};
  // Other lstat errors, such as EACCES, write nothing.
  if (lstat(winIni.c_str(), &status) != 0 && errno == ENOENT)
    CreateFileExclusively(winIni, DefaultWinIni);
}

}  // namespace platform
