// The window system on a Wayland session: natively, or through Xwayland when
// the compositor draws no frames.

#include "platform/qt/qt_platform_choice.h"

#include <wayland-client.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace platform {
namespace {

bool IsSet(const char* name) {
  const char* value = std::getenv(name);
  return value != nullptr && *value != '\0';
}

// Whether the compositor offers to draw the frames of the program's windows
// (the xdg-decoration protocol, which Qt asks for when it is there).
bool CompositorDrawsFrames() {
  // Without a runtime directory a relative socket name leads nowhere, and the
  // library would say so on the standard error.
  const char* socket = std::getenv("WAYLAND_DISPLAY");
  if (!IsSet("XDG_RUNTIME_DIR") && (socket == nullptr || socket[0] != '/')) {
    return false;
  }
  wl_display* display = wl_display_connect(nullptr);
  if (display == nullptr) {
    return false;
  }
  bool offered = false;
  static const wl_registry_listener listener = {
      [](void* data, wl_registry*, std::uint32_t, const char* interface, std::uint32_t) {
        if (std::strcmp(interface, "zxdg_decoration_manager_v1") == 0) {
          *static_cast<bool*>(data) = true;
        }
      },
      [](void*, wl_registry*, std::uint32_t) {}};
  wl_registry* registry = wl_display_get_registry(display);
  wl_registry_add_listener(registry, &listener, &offered);
  wl_display_roundtrip(display);
  wl_registry_destroy(registry);
  wl_display_disconnect(display);
  return offered;
}

// Whether Qt, left to itself, would start on Wayland.
bool WouldRunOnWayland() {
  if (IsSet("QT_QPA_PLATFORM") || !IsSet("WAYLAND_DISPLAY")) {
    return false;
  }
  const char* session = std::getenv("XDG_SESSION_TYPE");
  return (session != nullptr && std::strcmp(session, "wayland") == 0) || !IsSet("DISPLAY");
}

}  // namespace

QtArguments StartArguments(const char* programName) {
  static std::vector<std::string> words;
  static std::vector<char*> values;
  if (values.empty()) {
    words.emplace_back(programName);
    // The choice is made on the command line, not in the environment, so
    // that the programs the user opens start on the session's own choice.
    if (WouldRunOnWayland() && IsSet("DISPLAY") && !CompositorDrawsFrames()) {
      words.emplace_back("-platform");
      words.emplace_back("xcb");
    }
    for (std::string& word : words) {
      values.push_back(word.data());
    }
    values.push_back(nullptr);
  }
  return {static_cast<int>(words.size()), values.data()};
}

}  // namespace platform
