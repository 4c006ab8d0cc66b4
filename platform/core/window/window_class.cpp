// The per-process registry of window classes.

#include "platform/core/window/window_class.h"

#include <map>
#include <string>

namespace platform {
namespace {

std::map<std::string, WindowClass, std::less<>>& Registry() {
  static std::map<std::string, WindowClass, std::less<>> registry;
  return registry;
}

int registrations = 0;

}  // namespace

bool RegisterWindowClass(std::string_view name, const WindowClass& description) {
  if (name.empty() || Registry().contains(name)) {
    return false;
  }
  Registry().emplace(std::string(name), description);
  ++registrations;
  return true;
}

const WindowClass* FindWindowClass(std::string_view name) {
  auto it = Registry().find(name);
  return it != Registry().end() ? &it->second : nullptr;
}

int WindowClassRegistrations() { return registrations; }

}  // namespace platform
