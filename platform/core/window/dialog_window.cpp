// Modeless dialog windows: their window class and their closing.

#include "platform/core/window/dialog_window.h"

namespace platform {

// Supplies the window class of a template dialog and splits OK and cancel by how it runs: a modal
// run ends through Dialog, while a modeless window goes to CloseWindow, which destroys it only if
// CanClose agrees.
DialogWindow::DialogWindow(WindowObject* parent, std::string_view templateName)
    : Dialog(parent, templateName) {}

std::string DialogWindow::GetClassName() const { return DialogWindowClassName(); }

void DialogWindow::GetWindowClass(WindowClass& description) const {
  description = WindowClass{};
  description.style = CS_HREDRAW | CS_VREDRAW;
  description.windowExtra = DLGWINDOWEXTRA;
  description.cursor = Cursor::Arrow;
  // Windows takes a system colour as a class background in the form index plus one, so that zero
  // can mean none.
  description.background = COLOR_WINDOW + 1;
}

void DialogWindow::Ok(Message& message) {
  if (IsModal()) {
    Dialog::Ok(message);
  } else {
    CloseWindow();
  }
}

void DialogWindow::Cancel(Message& message) {
  if (IsModal()) {
    Dialog::Cancel(message);
  } else {
    CloseWindow();
  }
}

void DialogWindow::CloseWindow() {
  if (CanClose()) {
    Destroy();
  }
}

}  // namespace platform
