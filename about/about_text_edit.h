#pragma once
// An edit control that ignores the focus and cursor messages, so its text
// never shows a caret or a highlighted selection.

#include "platform/core/window/edit.h"

class AboutTextEdit : public platform::Edit {
 public:
  AboutTextEdit(platform::WindowObject* parent, int id, int textLength);

  void IgnoreFocus(platform::Message& message);
  void IgnoreCursor(platform::Message& message);
};
