#pragma once
// The Windows directory: the host directory that holds WIN.INI and the
// program's own profiles, and its DOS path.

#include <span>
#include <string>

namespace platform {

// The host path of the Windows directory: SEEKPAD_WINDIR, else
// $XDG_CONFIG_HOME/seekpad, else ~/.config/seekpad; made when missing, with
// a default WIN.INI when it has none. Worked out once.
const std::string& WindowsDirectoryHost();
// The DOS path of the Windows directory ("C:\.config\seekpad"), cut to the
// buffer; returns its length. A directory under no mapped drive gets the
// first unmapped letter from W: downwards.
int GetWindowsDirectory(std::span<char> buffer);
// Forgets the Windows directory (tests change the environment between cases).
void ResetWindowsDirectory();

}  // namespace platform
