// The per-process registry of window classes, and the dialog windows' class.

#include "platform/core/window/window_class.h"

#include <map>
#include <string>

namespace platform {
namespace {

// Keeps window class descriptions by name for the life of the process, beside the one name used
// for dialog windows by default. Both live in function-local statics built on first use, so static
// initialisers elsewhere can call in early; the transparent comparator lets lookups take a
// string_view without building a string.
std::map<std::string, WindowClass, std::less<>>& Registry() {
  static std::map<std::string, WindowClass, std::less<>> registry;
  return registry;
}

int registrations = 0;

std::string& DialogWindowClass() {
  static std::string name;
  return name;
}

}  // namespace

bool RegisterWindowClass(std::string_view name, const WindowClass& description) {
  if (name.empty() || Registry().contains(name)) {
    return false;
  }
  Registry().emplace(std::string(name), description);
  ++registrations;
  return true;
}

// The pointer stays good while later classes are added: map nodes do not move, and no entry is
// replaced or erased here.
const WindowClass* FindWindowClass(std::string_view name) {
  auto it = Registry().find(name);
  return it != Registry().end() ? &it->second : nullptr;
}

void SetDialogWindowClassName(std::string_view name) { DialogWindowClass() = std::string(name); }

const std::string& DialogWindowClassName() { return DialogWindowClass(); }

int WindowClassRegistrations() { return registrations; }

}  // namespace platform
