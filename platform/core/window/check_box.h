#pragma once
// Check boxes and radio buttons. The check state is a plain field, kept in
// step with the window, so reading it costs nothing.

#include "platform/core/window/control.h"

namespace platform {

class CheckBox : public Control {
 public:
  // Bound to a template control.
  CheckBox(WindowObject* parent, int id);
  // Created by the program as an automatic check box (BS_AUTOCHECKBOX) with a
  // tab stop, in no group, at a pixel rectangle of the parent's client area.
  CheckBox(WindowObject* parent, int id, std::string_view title, int x, int y, int width,
           int height);

  // BM_GETCHECK: 1 when checked.
  int GetCheck() const { return check_; }
  // BM_SETCHECK; setting a radio button does not clear the others.
  void SetCheck(int state);

  // For the platform: the window reports a change made by the user.
  void NoteCheck(int state) { check_ = state; }

 protected:
  CheckBox(WindowObject* parent, int id, ControlKind kind);
  // The state field starts as the window shows it.
  void WindowAttached(WindowPeer& window) override;

 private:
  int check_ = 0;
};

class RadioButton : public CheckBox {
 public:
  RadioButton(WindowObject* parent, int id);
};

}  // namespace platform
