#pragma once
#include <string_view>
// True when the path could be made the current drive and directory (it then is).
bool DirectoryValid(std::string_view path);
