// The process's window system, as main installed it.

#include "platform/core/window/window_system.h"

#include <cstdio>
#include <cstdlib>
#include <string>
#include <utility>

namespace platform {
namespace {

// Opened once: the back end's own application object lives for the process.
std::unique_ptr<WindowSystem>& OpenedWindowSystem() {
  static std::unique_ptr<WindowSystem> windowSystem;
  return windowSystem;
}

WindowSystemOpener& InstalledOpener() {
  static WindowSystemOpener opener;
  return opener;
}

}  // namespace

void InstallWindowSystem(WindowSystemOpener opener) { InstalledOpener() = std::move(opener); }

WindowSystem* CurrentWindowSystem() { return OpenedWindowSystem().get(); }

WindowSystem& EnsureWindowSystem(std::string_view programName) {
  if (OpenedWindowSystem() == nullptr) {
    if (!InstalledOpener()) {
      // A wiring fault of the program, not the user's: said as the display's absence is.
      std::fprintf(stderr, "%s: no window system was installed\n",
                   std::string(programName).c_str());
      std::exit(1);
    }
    OpenedWindowSystem() = InstalledOpener()(programName);
  }
  return *OpenedWindowSystem();
}

}  // namespace platform
