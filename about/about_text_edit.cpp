// The about box's read-only text: focus and cursor messages swallowed.

#include "about/about_text_edit.h"

#include "platform/core/window/windows_constants.h"

AboutTextEdit::AboutTextEdit(platform::WindowObject* parent, int id, int textLength)
    : platform::Edit(parent, id, textLength) {
  BindMessageResponse(platform::WM_SETFOCUS, &AboutTextEdit::IgnoreFocus);
  BindMessageResponse(platform::WM_SETCURSOR, &AboutTextEdit::IgnoreCursor);
}

// Not passed on: the edit control's own processing would show the caret and
// highlight the selection.
void AboutTextEdit::IgnoreFocus(platform::Message&) {}

// Not passed on: the pointer keeps its shape instead of turning into an I-beam.
void AboutTextEdit::IgnoreCursor(platform::Message&) {}
