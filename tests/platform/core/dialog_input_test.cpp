// The dialog manager's answers to keys, and what a window blocked by a modal
// run does with input, over plain descriptions. No window system is involved.

#include "platform/core/window/dialog_input.h"

#include <gtest/gtest.h>

namespace {

using platform::BlockedAnswer;
using platform::DialogKey;
using platform::KeyAnswer;
using platform::KeyStroke;
using platform::KeyTarget;
using platform::WindowInput;

// Four bool arguments follow the key in the order shift, control, alt, typesCharacter. Swapping
// two of them still compiles, so check a new row's flags against its label.
KeyStroke Stroke(DialogKey key, bool isShift, bool isControl, bool isAlt, bool typesCharacter) {
  KeyStroke stroke;
  stroke.key = key;
  stroke.isShift = isShift;
  stroke.isControl = isControl;
  stroke.isAlt = isAlt;
  stroke.typesCharacter = typesCharacter;
  return stroke;
}

TEST(DialogInput, AltNeverTypesAndAltF4ClosesWhileOtherKeysKeepTheirRoutes) {
  // The default values of KeyTarget must describe a target that is no edit. The rows that expect
  // Down and Left to move within the group depend on that.
  const KeyTarget button;             // A push button or a radio button.
  // The two flags are set by position: an edit first, then a multi-line one. Reordering the fields
  // of KeyTarget would change what these two targets mean without an error.
  const KeyTarget edit{true, false};  // A single-line edit.
  const KeyTarget notes{true, true};  // A multi-line edit that can be typed into.
  struct Row {
    const char* label;
    KeyStroke stroke;
    KeyTarget target;
    KeyAnswer expected;
  };
  // Several rows differ in a single flag to pin which one decides. Alt with a character gives
  // Nothing, adding Control gives ToControl, and Alt+Down, which types no character, also gives
  // ToControl. F4 closes with Alt and goes to the control without it.
  const Row rows[] = {
      {"Alt+F in an edit: nothing, no mnemonic", Stroke(DialogKey::Other, false, false, true, true),
       edit, KeyAnswer::Nothing},
      {"Alt+Shift+D: nothing", Stroke(DialogKey::Other, true, false, true, true), edit,
       KeyAnswer::Nothing},
      {"Alt+F4: the frame's close", Stroke(DialogKey::F4, false, false, true, false), edit,
       KeyAnswer::CloseWindow},
      {"Control+Alt types a character (AltGr)", Stroke(DialogKey::Other, false, true, true, true),
       edit, KeyAnswer::ToControl},
      {"Alt+Down without a character: the control's (a combo box drops its list)",
       Stroke(DialogKey::Down, false, false, true, false), edit, KeyAnswer::ToControl},
      {"Control+V: the control's", Stroke(DialogKey::Other, false, true, false, false), edit,
       KeyAnswer::ToControl},
      {"a letter: the control's", Stroke(DialogKey::Other, false, false, false, true), edit,
       KeyAnswer::ToControl},
      {"Tab", Stroke(DialogKey::Tab, false, false, false, false), edit, KeyAnswer::NextTabStop},
      {"Shift+Tab", Stroke(DialogKey::Tab, true, false, false, false), edit,
       KeyAnswer::PreviousTabStop},
      {"Backtab", Stroke(DialogKey::Backtab, true, false, false, false), button,
       KeyAnswer::PreviousTabStop},
      {"Down on a button: the group's next", Stroke(DialogKey::Down, false, false, false, false),
       button, KeyAnswer::NextInGroup},
      {"Left on a button: the group's previous",
       Stroke(DialogKey::Left, false, false, false, false), button, KeyAnswer::PreviousInGroup},
      {"Down in an edit: the edit's", Stroke(DialogKey::Down, false, false, false, false), edit,
       KeyAnswer::ToControl},
      {"Enter", Stroke(DialogKey::Enter, false, false, false, false), edit, KeyAnswer::Enter},
      {"Enter in a multi-line edit starts a line",
       Stroke(DialogKey::Enter, false, false, false, false), notes, KeyAnswer::ToControl},
      {"Escape", Stroke(DialogKey::Escape, false, false, false, false), notes, KeyAnswer::Escape},
      {"F4 alone: the control's", Stroke(DialogKey::F4, false, false, false, false), edit,
       KeyAnswer::ToControl},
  };
  for (const Row& row : rows) {
    // The label is printed with a failure, because the expression in the check is the same for
    // every row.
    SCOPED_TRACE(row.label);
    EXPECT_EQ(platform::AnswerKey(row.stroke, row.target), row.expected);
  }
}

TEST(DialogInput, ABlockedWindowDropsPointerAndKeysRefusesCloseAndIsNeverLeftMinimised) {
  struct Row {
    WindowInput input;
    BlockedAnswer expected;
  };
  // Close is answered with Refuse and not Drop, and Activation brings the modal window forward, so
  // neither may be folded into the rows for pointer and keys.
  const Row rows[] = {
      {WindowInput::Pointer, BlockedAnswer::Drop},
      {WindowInput::Key, BlockedAnswer::Drop},
      {WindowInput::ContextMenu, BlockedAnswer::Drop},
      {WindowInput::Close, BlockedAnswer::Refuse},
      {WindowInput::Activation, BlockedAnswer::BringModalForward},
  };
  for (const Row& row : rows) {
    // These rows have no label, so a failure is identified by the numeric value of the input.
    SCOPED_TRACE(static_cast<int>(row.input));
    EXPECT_EQ(platform::AnswerBlockedInput(row.input), row.expected);
  }

  struct Minimised {
    const char* label;
    bool hasMinimizeBox;
    bool isBlocked;
    bool stays;
  };
  // A window stays minimised only when it has a minimise box and is not blocked. The first two
  // rows differ in isBlocked alone, and the third shows that a free window without the box does
  // not stay minimised either.
  const Minimised minimised[] = {
      {"the main window, free", true, false, true},
      {"the main window while a dialog runs", true, true, false},
      {"a results window or a message box: no minimise box", false, false, false},
  };
  for (const Minimised& row : minimised) {
    SCOPED_TRACE(row.label);
    EXPECT_EQ(platform::StaysMinimized(row.hasMinimizeBox, row.isBlocked), row.stays);
  }
}

}  // namespace
