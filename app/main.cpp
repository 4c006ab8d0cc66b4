// Seekpad: finds files by name or by contents and launches them.

#include "app/search_application.h"
#include "platform/core/window/desktop_identity.h"
#include "platform/qt/qt_back_end.h"

int main() {
  platform::SetDesktopFileName("org.seekpad.Seekpad");
  platform::InstallWindowSystem(platform::OpenQtWindowSystem);
  SearchApplication application("Seekpad");
  application.Start();
  if (application.Status() == 0) {
    application.FocusSearchText();
  }
  application.Run();
  return 0;
}
