// The application object's window-system-free part: the one instance, the
// resources in use and the error report.

#include "platform/core/application.h"

#include <cstdio>
#include <string>

#include "platform/core/dialog_template.h"
#include "platform/core/window_services.h"
#include "platform/core/windows_constants.h"

namespace platform {
namespace {

const ResourceSet* resourcesInUse = nullptr;

}  // namespace

const ResourceSet* CurrentResources(std::string* error) {
  if (resourcesInUse != nullptr) return resourcesInUse;
  return ProgramResources(error);
}

void UseResources(const ResourceSet* resources) { resourcesInUse = resources; }

void Application::InitMainWindow() {}

void Application::Error(int status, std::string_view detail) {
  std::string text = name_ + ": " + std::string(detail);
  // The line goes to stderr before the box opens. For an application named "Seekpad" it starts
  // with "Seekpad: " and the detail, while the box shows the detail alone under the title "Seekpad
  // Error".
  std::fprintf(stderr, "%s (status %d)\n", text.c_str(), status);
  MessageBox(nullptr, detail, name_ + " Error", MB_OK);
}

}  // namespace platform
