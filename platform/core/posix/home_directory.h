#pragma once
// The user's home directory.

#include <string>

namespace platform {

// $HOME when it is an absolute path, else the password database's entry, else "/".
std::string HomeDirectory();

}  // namespace platform
