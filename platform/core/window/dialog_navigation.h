#pragma once
// The dialog manager's rules as plain functions over a plain view of a dialog
// window's controls in template order: Tab between WS_TABSTOP controls, the
// arrow keys within a group (WS_GROUP starts one), the default push button,
// and what Enter and Escape send. The window-system side maps its keys to
// these and applies the answer.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

namespace platform {

// What the dialog manager knows of one control.
struct NavigationControl {
  int id = 0;
  std::uint32_t style = 0;  // The control's style bits (WS_TABSTOP, WS_GROUP, ...).
  // Visible, enabled, and of a kind that takes the focus (not a static text,
  // an icon or a group box).
  bool canTakeFocus = false;
  bool isPushButton = false;
  bool isDefaultPushButton = false;  // BS_DEFPUSHBUTTON.
  bool isRadioButton = false;
  bool isAutoRadioButton = false;  // BS_AUTORADIOBUTTON: moving onto it chooses it.
  bool isEditField = false;        // A single-line edit, or a combo box's edit field.
};

using NavigationControls = std::span<const NavigationControl>;

enum class Direction { Forward, Backward };

// The first control with a tab stop that can take the focus (a window's
// focus when it is made), or none.
std::optional<std::size_t> FirstTabStop(NavigationControls controls);

// The control that Tab (forward) or Shift+Tab (backward) moves to from the
// focused one (none focused: from before the first or after the last),
// wrapping around; the focused control itself when it is the only tab stop.
std::optional<std::size_t> NextTabStop(NavigationControls controls,
                                       std::optional<std::size_t> focused, Direction direction);

// The controls [first, last) of the group that a control belongs to: from
// the nearest WS_GROUP at or before it to the next WS_GROUP after it.
struct GroupRange {
  std::size_t first = 0;
  std::size_t last = 0;
};
GroupRange GroupOf(NavigationControls controls, std::size_t index);

// Whether the dialog manager, moving the focus to a control (Tab, Shift+Tab,
// an arrow key), selects the control's whole text: it does for edit fields.
bool SelectsTextOnFocus(const NavigationControl& control);

// An arrow key's move within the focused control's group.
struct GroupMove {
  std::size_t index = 0;
  bool choosesRadioButton = false;  // The control moved to is an automatic radio button.
};
// The next (Down, Right) or previous (Up, Left) control of the focused
// control's group that can take the focus, wrapping within the group; none
// when nothing is focused or no other control of the group can take it.
std::optional<GroupMove> NextInGroup(NavigationControls controls,
                                     std::optional<std::size_t> focused, Direction direction);

// The radio buttons of a group when one of them is chosen: it is checked,
// the other radio buttons of its group are unchecked.
struct CheckChange {
  std::size_t index = 0;
  int state = 0;  // BF_CHECKED or BF_UNCHECKED.
};
std::vector<CheckChange> ChooseRadioButton(NavigationControls controls, std::size_t chosen);

// The first default push button that can take the focus, or none.
std::optional<std::size_t> DefaultPushButton(NavigationControls controls);

// What Enter or Escape does: click a control, or send a command.
struct DialogKeyAction {
  enum class Kind { Click, Command };
  Kind kind = Kind::Command;
  std::size_t index = 0;     // Click: the control clicked.
  int commandId = 0;         // Command: IDOK or IDCANCEL.
  bool fromControl = false;  // Command: the window has a control with that id.
};
// Enter clicks the focused push button, else the default push button, else
// sends IDOK (from the control IDOK only when the window has one).
DialogKeyAction EnterAction(NavigationControls controls, std::optional<std::size_t> focused);
// Escape sends IDCANCEL (from the control IDCANCEL only when the window has one).
DialogKeyAction EscapeAction(NavigationControls controls);

}  // namespace platform
