#pragma once
// A modeless window made from a dialog template whose CLASS statement names a
// window class of the program's own. Made by Application::MakeWindow.

#include <string>
#include <string_view>

#include "platform/core/window/dialog.h"
#include "platform/core/window/window_class.h"

namespace platform {

class DialogWindow : public Dialog {
 public:
  DialogWindow(WindowObject* parent, std::string_view templateName);

  // The window-class name this window registers and uses; the base gives
  // the class that the application names for dialog windows.
  virtual std::string GetClassName() const;
  // Fills the class description; the base gives the dialog-window default
  // (CS_HREDRAW | CS_VREDRAW, DLGWINDOWEXTRA, arrow cursor, COLOR_WINDOW + 1,
  // the system's application icon).
  virtual void GetWindowClass(WindowClass& description) const;

  // OK and cancel close a modeless window: if it may close, its window is
  // destroyed, the object released and removed from its parent.
  void Ok(Message& message) override;
  void Cancel(Message& message) override;
  // The closing that Cancel performs.
  void CloseWindow();
};

}  // namespace platform
