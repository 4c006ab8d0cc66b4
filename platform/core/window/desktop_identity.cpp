// The desktop file name of the program.

#include "platform/core/window/desktop_identity.h"

namespace platform {
namespace {

std::string& StoredName() {
  static std::string name;
  return name;
}

}  // namespace

void SetDesktopFileName(std::string_view name) { StoredName() = std::string(name); }

const std::string& DesktopFileName() { return StoredName(); }

}  // namespace platform
