// The process's window system, and the owner window of what an object shows.

#include "platform/core/window/window_system.h"

#include "platform/core/window/control.h"
#include "platform/core/window/window_object.h"

namespace platform {
namespace {

// Opened once: the back end's own application object lives for the process.
std::unique_ptr<WindowSystem>& OpenedWindowSystem() {
  static std::unique_ptr<WindowSystem> windowSystem;
  return windowSystem;
}

}  // namespace

WindowSystem* CurrentWindowSystem() { return OpenedWindowSystem().get(); }

WindowSystem& EnsureWindowSystem(std::string_view programName) {
  if (OpenedWindowSystem() == nullptr) {
    OpenedWindowSystem() = OpenWindowSystem(programName);
  }
  return *OpenedWindowSystem();
}

WindowPeer* OwnerWindowPeer(const WindowObject* object) {
  for (const WindowObject* o = object; o != nullptr; o = o->Parent()) {
    if (o->HasWindow() && dynamic_cast<const Control*>(o) == nullptr) {
      return o->Peer();
    }
  }
  return nullptr;
}

}  // namespace platform
