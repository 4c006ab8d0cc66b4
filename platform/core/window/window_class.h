#pragma once
// Window classes: a per-process registry of class name to description.

#include <string>
#include <string_view>

#include "platform/core/window/window_services.h"

namespace platform {

// What a window class gives its windows.
struct WindowClass {
  unsigned style = 0;   // CS_HREDRAW | CS_VREDRAW for dialog windows.
  int windowExtra = 0;  // DLGWINDOWEXTRA for dialog windows.
  Cursor cursor = Cursor::Arrow;
  int background = 0;    // COLOR_WINDOW + 1 for dialog windows.
  Icon icon;             // No icon: the window shows none of its own.
  std::string menuName;  // Empty: no menu.
};

// Registers a class once per process; false when the name is taken already.
bool RegisterWindowClass(std::string_view name, const WindowClass& description);
// The registered description of a class, or null.
const WindowClass* FindWindowClass(std::string_view name);
// The class of dialog windows that name no other (the application hands the
// program's name over); empty before.
void SetDialogWindowClassName(std::string_view name);
const std::string& DialogWindowClassName();
// How many times any class was registered in this process (for tests).
int WindowClassRegistrations();

}  // namespace platform
