#pragma once
// The name the desktop knows the program by: its desktop file's name,
// without ".desktop", which the window system gives every window (the
// Wayland app id, the X11 class) so that the shell finds the menu entry,
// its name and its icon.

#include <string>
#include <string_view>

namespace platform {

// Set before the application starts its window system.
void SetDesktopFileName(std::string_view name);
// The name set, or empty.
const std::string& DesktopFileName();

}  // namespace platform
