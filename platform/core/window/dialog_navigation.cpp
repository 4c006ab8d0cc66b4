// The dialog manager's navigation rules.

#include "platform/core/window/dialog_navigation.h"

#include "platform/core/window/windows_constants.h"

namespace platform {
namespace {

// Works out where the focus goes and what Enter and Escape do, from control descriptions in
// template order, and changes nothing itself. Tab searches the whole span, while arrow moves and
// radio choices first narrow it with GroupOf. Positions taken and returned are indices into that
// span, and an empty optional means that no control qualifies.
bool HasControlWithId(NavigationControls controls, int id) {
  for (const NavigationControl& control : controls) {
    if (control.id == id) {
      return true;
    }
  }
  return false;
}

DialogKeyAction Command(NavigationControls controls, int id) {
  DialogKeyAction action;
  action.kind = DialogKeyAction::Kind::Command;
  action.commandId = id;
  action.fromControl = HasControlWithId(controls, id);
  return action;
}

}  // namespace

std::optional<std::size_t> FirstTabStop(NavigationControls controls) {
  return NextTabStop(controls, std::nullopt, Direction::Forward);
}

std::optional<std::size_t> NextTabStop(NavigationControls controls,
                                       std::optional<std::size_t> focused, Direction direction) {
  const std::size_t count = controls.size();
  if (count == 0) {
    return std::nullopt;
  }
  const bool isBackward = direction == Direction::Backward;
  // With no usable focus, the start lies one step before the first candidate. For 5 controls,
  // forward starts at 4 and tries (4 + 1) % 5 = 0 first; backward starts at 0 and tries (0 + 5 -
  // 1) % 5 = 4.
  std::size_t start = isBackward ? 0 : count - 1;
  if (focused && *focused < count) {
    start = *focused;
  }
  for (std::size_t step = 1; step <= count; ++step) {
    // Adding count before subtracting keeps the unsigned value from wrapping below zero, as step
    // never exceeds count.
    const std::size_t i = isBackward ? (start + count - step) % count : (start + step) % count;
    if ((controls[i].style & WS_TABSTOP) && controls[i].canTakeFocus) {
      return i;
    }
  }
  return std::nullopt;
}

bool SelectsTextOnFocus(const NavigationControl& control) { return control.isEditField; }

// The index must lie within the span, since the first loop reads that control unchecked; both
// callers test it beforehand. With WS_GROUP on controls 0 and 3 of 6, index 4 gives [3, 6) and
// index 2 gives [0, 3).
GroupRange GroupOf(NavigationControls controls, std::size_t index) {
  std::size_t first = index;
  while (first > 0 && (controls[first].style & WS_GROUP) == 0) {
    --first;
  }
  std::size_t last = index + 1;
  while (last < controls.size() && (controls[last].style & WS_GROUP) == 0) {
    ++last;
  }
  return {first, last};
}

std::optional<GroupMove> NextInGroup(NavigationControls controls,
                                     std::optional<std::size_t> focused, Direction direction) {
  if (!focused || *focused >= controls.size()) {
    return std::nullopt;
  }
  const auto [first, last] = GroupOf(controls, *focused);
  const std::size_t size = last - first;
  const std::size_t offset = *focused - first;
  // Stopping short of size leaves out the focused control, so a group of one gives no move.
  for (std::size_t step = 1; step < size; ++step) {
    // The wrap is done on offsets within the group. In the group [3, 6) with 5 focused, forward
    // gives 3 + (2 + 1) % 3 = 3.
    const std::size_t i = first + (direction == Direction::Backward ? (offset + size - step) % size
                                                                    : (offset + step) % size);
    if (!controls[i].canTakeFocus) {
      continue;
    }
    return GroupMove{i, controls[i].isAutoRadioButton};
  }
  return std::nullopt;
}

std::vector<CheckChange> ChooseRadioButton(NavigationControls controls, std::size_t chosen) {
  std::vector<CheckChange> changes;
  if (chosen >= controls.size()) {
    return changes;
  }
  const auto [first, last] = GroupOf(controls, chosen);
  for (std::size_t i = first; i < last; ++i) {
    if (!controls[i].isRadioButton) {
      continue;
    }
    changes.push_back(CheckChange{i, i == chosen ? BF_CHECKED : BF_UNCHECKED});
  }
  return changes;
}

std::optional<std::size_t> DefaultPushButton(NavigationControls controls) {
  for (std::size_t i = 0; i < controls.size(); ++i) {
    if (controls[i].isDefaultPushButton && controls[i].canTakeFocus) {
      return i;
    }
  }
  return std::nullopt;
}

DialogKeyAction EnterAction(NavigationControls controls, std::optional<std::size_t> focused) {
  std::optional<std::size_t> clicked;
  // A focus index past the end counts as no focus and falls through to the default button.
  if (focused && *focused < controls.size() && controls[*focused].isPushButton) {
    clicked = focused;
  } else {
    clicked = DefaultPushButton(controls);
  }
  if (!clicked) {
    return Command(controls, IDOK);
  }
  DialogKeyAction action;
  action.kind = DialogKeyAction::Kind::Click;
  action.index = *clicked;
  return action;
}

DialogKeyAction EscapeAction(NavigationControls controls) { return Command(controls, IDCANCEL); }

}  // namespace platform
