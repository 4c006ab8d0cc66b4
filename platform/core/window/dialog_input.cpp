// The dialog manager's answers to keys and to input on blocked windows.

#include "platform/core/window/dialog_input.h"

namespace platform {

// Turns one key press, or input on a window that a modal run blocks, into an answer for the caller
// to carry out; it touches no window and keeps no state. Key rules apply in order: Alt without
// Control or Meta first, then whatever still holds one of those three, then plain and shifted
// keys.
KeyAnswer AnswerKey(const KeyStroke& stroke, const KeyTarget& target) {
  if (stroke.isAlt && !stroke.isControl && !stroke.isMeta) {
    if (stroke.key == DialogKey::F4) {
      return KeyAnswer::CloseWindow;
    }
    // Control+Alt is how some keyboards type a character (AltGr); Alt alone
    // would be a mnemonic, and there are none.
    if (stroke.typesCharacter) {
      return KeyAnswer::Nothing;
    }
  }
  // Alt with a key that types nothing, other than F4, also ends here. The switch below therefore
  // meets no modifier but Shift: Control+Tab goes to the control and moves no focus.
  if (stroke.isAlt || stroke.isControl || stroke.isMeta) {
    return KeyAnswer::ToControl;
  }
  switch (stroke.key) {
    case DialogKey::Tab:
      return stroke.isShift ? KeyAnswer::PreviousTabStop : KeyAnswer::NextTabStop;
    case DialogKey::Backtab:
      return KeyAnswer::PreviousTabStop;
    case DialogKey::Up:
    case DialogKey::Left:
      return target.wantsArrows ? KeyAnswer::ToControl : KeyAnswer::PreviousInGroup;
    case DialogKey::Down:
    case DialogKey::Right:
      return target.wantsArrows ? KeyAnswer::ToControl : KeyAnswer::NextInGroup;
    case DialogKey::Enter:
      return target.takesEnter ? KeyAnswer::ToControl : KeyAnswer::Enter;
    case DialogKey::Escape:
      return KeyAnswer::Escape;
    case DialogKey::F4:
    case DialogKey::Other:
      break;
  }
  return KeyAnswer::ToControl;
}

BlockedAnswer AnswerBlockedInput(WindowInput input) {
  switch (input) {
    case WindowInput::Pointer:
    case WindowInput::Key:
    case WindowInput::ContextMenu:
      return BlockedAnswer::Drop;
    case WindowInput::Close:
      return BlockedAnswer::Refuse;
    case WindowInput::Activation:
      return BlockedAnswer::BringModalForward;
  }
  // Reached only by a value outside the enumerators, since each of them returns above.
  return BlockedAnswer::Drop;
}

bool StaysMinimized(bool hasMinimizeBox, bool isBlocked) { return hasMinimizeBox && !isBlocked; }

}  // namespace platform
