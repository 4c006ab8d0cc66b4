// Check boxes and radio buttons.

#include "platform/core/window/check_box.h"

#include "platform/core/window/window_peer.h"
#include "platform/core/window/windows_constants.h"

namespace platform {

// Keeps the check_ field and the window's check state together: SetCheck writes both,
// WindowAttached reads the window's state back, and RadioButton reuses all of it under its own
// kind.
CheckBox::CheckBox(WindowObject* parent, int id) : Control(parent, id, ControlKind::CheckBox) {}

CheckBox::CheckBox(WindowObject* parent, int id, std::string_view title, int x, int y, int width,
                   int height)
    : Control(parent, id, ControlKind::CheckBox, title,
              WS_CHILD | WS_VISIBLE | WS_TABSTOP | BS_AUTOCHECKBOX, x, y, width, height) {}

CheckBox::CheckBox(WindowObject* parent, int id, ControlKind kind) : Control(parent, id, kind) {}

void CheckBox::SetCheck(int state) {
  check_ = state;
  // Without a window only the field changes, and WindowAttached later replaces it with the state
  // the window reports.
  if (Peer() != nullptr) {
    Peer()->SetCheck(state);
  }
}

void CheckBox::WindowAttached(WindowPeer& window) { NoteCheck(window.GetCheck()); }

RadioButton::RadioButton(WindowObject* parent, int id)
    : CheckBox(parent, id, ControlKind::RadioButton) {}

}  // namespace platform
