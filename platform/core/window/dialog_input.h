#pragma once
// What the dialog manager does with input, as plain rules the window-system
// side applies: a key pressed in a dialog window, and whatever reaches a
// window that a modal run blocks.

namespace platform {

// The keys that the dialog manager tells apart.
enum class DialogKey { Tab, Backtab, Up, Down, Left, Right, Enter, Escape, F4, Other };

// One key press and the modifiers held with it.
struct KeyStroke {
  DialogKey key = DialogKey::Other;
  bool isShift = false;
  bool isControl = false;
  bool isAlt = false;
  bool isMeta = false;
  // The key types a character (a letter, a digit, a sign, a space).
  bool typesCharacter = false;
};

// What the focused control does with keys of its own.
struct KeyTarget {
  bool wantsArrows = false;  // Edits, lists and combo boxes move within themselves.
  bool takesEnter = false;   // A multi-line edit that can be typed into starts a line.
};

enum class KeyAnswer {
  ToControl,        // The focused control has the key.
  NextTabStop,      // Tab.
  PreviousTabStop,  // Shift+Tab.
  NextInGroup,      // Down, Right.
  PreviousInGroup,  // Up, Left.
  Enter,            // Enter's click or command (EnterAction).
  Escape,           // Escape's command (EscapeAction).
  CloseWindow,      // Alt+F4: the frame's Close, as the system menu's.
  Nothing,          // Alt with a character: the windows have no mnemonics.
};
// The dialog manager's answer to a key in a window that takes input.
KeyAnswer AnswerKey(const KeyStroke& stroke, const KeyTarget& target);

// What reaches a window from the user.
enum class WindowInput {
  Pointer,      // A press, release, double-click or wheel turn of the mouse.
  Key,          // A key press or release, a shortcut.
  ContextMenu,  // The context-menu key or click.
  Close,        // The frame's Close.
  Activation,   // The window manager makes it the active window.
};

enum class BlockedAnswer {
  Drop,               // Nothing happens: no click, no focus moves, no text.
  Refuse,             // The request is turned down (the window stays open).
  BringModalForward,  // The modal window that blocks it comes to the front, active.
};
// What a window that a modal run blocks does with input.
BlockedAnswer AnswerBlockedInput(WindowInput input);

// Whether a window that the window manager minimised stays minimised: only
// one whose style offers the minimise box, and that no modal run blocks (a
// blocked window never stays hidden behind its modal window).
bool StaysMinimized(bool hasMinimizeBox, bool isBlocked);

}  // namespace platform
