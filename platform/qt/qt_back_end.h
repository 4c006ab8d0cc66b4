#pragma once
// The Qt back end as main installs it: one function, and no Qt header.

#include <memory>
#include <string_view>

#include "platform/core/window/window_system.h"

namespace platform {

// Opens the window system on Qt 6 Widgets, once per process (a
// WindowSystemOpener). With no display, prints one line naming the program
// to stderr and ends the process with status 1.
std::unique_ptr<WindowSystem> OpenQtWindowSystem(std::string_view programName);

}  // namespace platform
