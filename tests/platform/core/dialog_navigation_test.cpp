// The dialog manager's rules over plain views of a dialog's controls: Tab
// order, arrow keys in a group, the default push button, Enter and Escape,
// and the choosing of radio buttons. No window system is involved.

#include "platform/core/window/dialog_navigation.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "platform/core/window/windows_constants.h"

namespace {

using platform::CheckChange;
using platform::DialogKeyAction;
using platform::Direction;
using platform::NavigationControl;

// Stands for "no control" both as the focused index given to a function and as its expected
// answer. Zero could not serve, since it is the index of the first control.
constexpr std::optional<std::size_t> None = std::nullopt;

// Controls described as the tests need them.
NavigationControl Control(int id, std::uint32_t style, bool canTakeFocus = true) {
  // Fields not set here keep their defaults, so a control made this way counts as neither push
  // button, radio button nor edit field until a caller sets the flag.
  NavigationControl control;
  control.id = id;
  control.style = style;
  control.canTakeFocus = canTakeFocus;
  return control;
}
// Being the default and being able to take the focus are separate flags, so a test can build a
// default button that is hidden or disabled.
NavigationControl Push(int id, std::uint32_t style, bool isDefault = false,
                       bool canTakeFocus = true) {
  NavigationControl control = Control(id, style, canTakeFocus);
  control.isPushButton = true;
  control.isDefaultPushButton = isDefault;
  return control;
}
// With isAuto false the control is still a radio button, but moving to it with an arrow key is
// expected not to choose it.
NavigationControl Radio(int id, std::uint32_t style, bool isAuto = true, bool canTakeFocus = true) {
  NavigationControl control = Control(id, style, canTakeFocus);
  control.isRadioButton = true;
  control.isAutoRadioButton = isAuto;
  return control;
}

// These are style bits and can be combined, as in Group | TabStop. A style of 0 means neither a
// tab stop nor the start of a group.
constexpr std::uint32_t TabStop = WS_TABSTOP;
constexpr std::uint32_t Group = WS_GROUP;

// A dialog as the program's find window has one: a radio group without tab
// stops, an edit, a static text, a disabled button, and two push buttons.
const std::vector<NavigationControl> FindWindow = {
    Radio(101, Group),                 // 0: first of the radio group
    Radio(102, 0),                     // 1
    Control(103, Group | TabStop),     // 2: an edit
    Control(-1, Group, false),         // 3: a static text
    Push(104, TabStop, false, false),  // 4: disabled
    Push(105, Group | TabStop, true),  // 5: the default push button
    Push(106, TabStop),                // 6
};

// The answers are indices into the list and not control ids. Adding an entry to FindWindow shifts
// the numbers expected here and in the other tests that use it.
TEST(DialogNavigation, TabAndShiftTabVisitTabStopsThatCanTakeTheFocusInTemplateOrder) {
  struct Row {
    const char* label;
    std::vector<NavigationControl> controls;
    std::optional<std::size_t> focused;
    Direction direction;
    std::optional<std::size_t> expected;
  };
  // The tab stops of FindWindow that can take the focus are 2, 5 and 6. Forward from 2 passes 3
  // (no tab stop) and 4 (disabled) and gives 5; forward from 6 runs off the end and comes back to
  // 2. With a single tab stop the round ends on the control it began at, and with none the answer
  // is None, even when a control has the focus.
  const Row rows[] = {
      {"forward from the edit skips the static and the disabled button", FindWindow, 2,
       Direction::Forward, 5},
      {"forward from the last tab stop wraps to the first", FindWindow, 6, Direction::Forward, 2},
      {"backward from the first tab stop wraps to the last", FindWindow, 2, Direction::Backward, 6},
      {"backward from the default button skips the disabled one", FindWindow, 5,
       Direction::Backward, 2},
      {"forward from a control without a tab stop goes on from it", FindWindow, 1,
       Direction::Forward, 2},
      {"nothing focused: forward starts at the first", FindWindow, None, Direction::Forward, 2},
      {"nothing focused: backward starts at the last", FindWindow, None, Direction::Backward, 6},
      {"the only tab stop stays focused",
       {Control(1, TabStop), Control(2, 0)},
       0,
       Direction::Forward,
       0},
      {"no tab stop at all", {Control(1, 0), Control(2, Group)}, 0, Direction::Forward, None},
      {"a hidden tab stop is passed over",
       {Control(1, TabStop), Control(2, TabStop, false), Control(3, TabStop)},
       0,
       Direction::Forward,
       2},
      {"no controls", {}, None, Direction::Forward, None},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.label);
    EXPECT_EQ(platform::NextTabStop(row.controls, row.focused, row.direction), row.expected);
  }
}

TEST(DialogNavigation, AWindowStartsOnItsFirstTabStopThatCanTakeTheFocus) {
  struct Row {
    const char* label;
    std::vector<NavigationControl> controls;
    std::optional<std::size_t> expected;
  };
  // Indices 0 and 1 of FindWindow can take the focus but are no tab stops, so the answer is 2. The
  // second row has the reverse case, a tab stop that cannot take the focus.
  const Row rows[] = {
      {"radio buttons without tab stops come first", FindWindow, 2},
      {"a disabled first tab stop is passed over",
       {Push(1, TabStop, false, false), Control(2, TabStop)},
       1},
      {"no tab stop", {Control(1, Group), Radio(2, 0)}, None},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.label);
    EXPECT_EQ(platform::FirstTabStop(row.controls), row.expected);
  }
}

TEST(DialogNavigation, AGroupRunsFromItsWsGroupToTheNextOne) {
  struct Row {
    const char* label;
    std::size_t index;
    std::size_t first;
    std::size_t last;
  };
  // The range is half open: last is one past the final member. FindWindow has WS_GROUP at 0, 2, 3
  // and 5, which gives 0 to 2, 2 to 3, 3 to 5 and 5 to 7. The last range has no following WS_GROUP
  // and ends at the number of controls.
  const Row rows[] = {
      {"the first of a group", 0, 0, 2},
      {"inside a group", 1, 0, 2},
      {"a group of one", 2, 2, 3},
      {"the last group ends with the controls", 6, 5, 7},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.label);
    const platform::GroupRange range = platform::GroupOf(FindWindow, row.index);
    EXPECT_EQ(range.first, row.first);
    EXPECT_EQ(range.last, row.last);
  }
  // Controls before the first WS_GROUP form a group of their own.
  const std::vector<NavigationControl> ungrouped = {Radio(1, 0), Radio(2, 0), Radio(3, Group)};
  // No control before index 1 carries WS_GROUP, so the search back stops at 0. The search forward
  // stops at index 2, which starts the next group and is not part of this one.
  EXPECT_EQ(platform::GroupOf(ungrouped, 1).first, 0u);
  EXPECT_EQ(platform::GroupOf(ungrouped, 1).last, 2u);
}

TEST(DialogNavigation, ArrowKeysMoveWithinTheFocusedControlsGroupAndWrap) {
  // The groups here are 0 alone, 1 to 3, and 4 alone. The hidden button sits in the middle of its
  // group, so a move in either direction has to pass it.
  const std::vector<NavigationControl> radios = {
      Control(1, Group | TabStop),  // 0: an edit of its own group
      Radio(2, Group),              // 1
      Radio(3, 0, true, false),     // 2: hidden
      Radio(4, 0, false),           // 3: a radio button the program checks itself
      Push(5, Group | TabStop),     // 4
  };
  struct Row {
    const char* label;
    std::optional<std::size_t> focused;
    Direction direction;
    std::optional<std::size_t> index;
    bool chooses;
  };
  // Forward from 1 skips 2 and lands on 3, which is not automatic, so nothing is chosen. Forward
  // from 3 wraps to 1, which is automatic and therefore chosen. A control alone in its group gives
  // no move at all, unlike Tab, which answers with the same control.
  const Row rows[] = {
      {"down skips the hidden radio button", 1, Direction::Forward, 3, false},
      {"down from the last wraps to the first and chooses it", 3, Direction::Forward, 1, true},
      {"up from the first wraps to the last", 1, Direction::Backward, 3, false},
      {"alone in its group: no move", 0, Direction::Forward, None, false},
      {"nothing focused: no move", None, Direction::Forward, None, false},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.label);
    const std::optional<platform::GroupMove> move =
        platform::NextInGroup(radios, row.focused, row.direction);
    // Presence is compared first, so that the dereferences below never read an empty optional. A
    // mismatch ends the whole test, not just this row.
    ASSERT_EQ(move.has_value(), row.index.has_value());
    if (!move) {
      continue;
    }
    EXPECT_EQ(move->index, *row.index);
    EXPECT_EQ(move->choosesRadioButton, row.chooses);
  }
  // Tab stops play no part within a group: the program's radio buttons have none.
  const std::optional<platform::GroupMove> move =
      platform::NextInGroup(FindWindow, 0, Direction::Forward);
  // Index 1 has style 0 and cannot be reached with Tab, yet the arrow key lands on it and chooses
  // it.
  ASSERT_TRUE(move.has_value());
  EXPECT_EQ(move->index, 1u);
  EXPECT_TRUE(move->choosesRadioButton);
}

TEST(DialogNavigation, ChoosingARadioButtonUnchecksTheOtherRadioButtonsOfItsGroupOnly) {
  // The groups are 0 to 2 and 3 to 4. Index 1 is an ordinary control between two radio buttons,
  // and index 2 is a radio button that is not automatic.
  const std::vector<NavigationControl> controls = {
      Radio(1, Group), Control(2, 0), Radio(3, 0, false), Radio(4, Group), Radio(5, 0),
  };
  using Changes = std::vector<std::pair<std::size_t, int>>;
  struct Row {
    std::size_t chosen;
    Changes expected;  // (index, state) of every change, in order.
  };
  // Choosing 2 unchecks 0, passes over 1 because it is no radio button, and checks 2; the buttons
  // at 3 and 4 get no change. Choosing 4 leaves the first group alone in the same way.
  const Row rows[] = {
      {2, {{0, platform::BF_UNCHECKED}, {2, platform::BF_CHECKED}}},
      {4, {{3, platform::BF_UNCHECKED}, {4, platform::BF_CHECKED}}},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.chosen);
    Changes changes;
    // The changes are gathered into pairs so that the whole sequence is compared at once. A
    // surplus change, a missing one or a different order then fails the row.
    for (const CheckChange& change : platform::ChooseRadioButton(controls, row.chosen)) {
      changes.emplace_back(change.index, change.state);
    }
    EXPECT_EQ(changes, row.expected);
  }
}

TEST(DialogNavigation, EnterClicksTheFocusedPushButtonElseTheDefaultElseSendsIdOk) {
  using Kind = DialogKeyAction::Kind;
  // The button with the id IDOK is not marked as the default, so Enter does not click it. It only
  // makes the command count as coming from a control.
  const std::vector<NavigationControl> withOk = {Control(10, TabStop), Push(platform::IDOK, 0)};
  const std::vector<NavigationControl> hiddenDefault = {Control(10, TabStop),
                                                        Push(20, TabStop, true, false)};
  struct Row {
    const char* label;
    std::vector<NavigationControl> controls;
    std::optional<std::size_t> focused;
    Kind kind;
    std::size_t index;  // Click.
    bool fromControl;   // Command.
  };
  // The column index counts only for Click and fromControl only for Command; the other one holds a
  // filler. A focused push button is chosen even when disabled (4), while a default button that
  // cannot take the focus is passed over and Enter falls back to IDOK.
  const Row rows[] = {
      {"the focused push button", FindWindow, 6, Kind::Click, 6, false},
      {"a focused disabled push button is still the one", FindWindow, 4, Kind::Click, 4, false},
      {"focus on an edit: the default push button", FindWindow, 2, Kind::Click, 5, false},
      {"nothing focused: the default push button", FindWindow, None, Kind::Click, 5, false},
      {"no default push button: IDOK from the control IDOK", withOk, 0, Kind::Command, 0, true},
      {"a hidden default push button: IDOK without a control", hiddenDefault, 0, Kind::Command, 0,
       false},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.label);
    const DialogKeyAction action = platform::EnterAction(row.controls, row.focused);
    // The kind decides which fields of the action are meaningful, so a wrong kind stops the test
    // before they are read.
    ASSERT_EQ(action.kind, row.kind);
    if (action.kind == Kind::Click) {
      EXPECT_EQ(action.index, row.index);
    } else {
      EXPECT_EQ(action.commandId, platform::IDOK);
      EXPECT_EQ(action.fromControl, row.fromControl);
    }
  }
  EXPECT_EQ(platform::DefaultPushButton(FindWindow), 5u);
  // A button marked as default but hidden does not count, which is why Enter falls back to a
  // command in the hiddenDefault row above.
  EXPECT_EQ(platform::DefaultPushButton(hiddenDefault), None);
}

TEST(DialogNavigation, EscapeSendsIdCancelFromTheControlOnlyWhenTheWindowHasOne) {
  const std::vector<NavigationControl> withCancel = {Push(platform::IDCANCEL, TabStop)};
  // No control in FindWindow has the id IDCANCEL. The command is sent all the same, and only
  // fromControl tells the two cases apart.
  const DialogKeyAction without = platform::EscapeAction(FindWindow);
  EXPECT_EQ(without.kind, DialogKeyAction::Kind::Command);
  EXPECT_EQ(without.commandId, platform::IDCANCEL);
  EXPECT_FALSE(without.fromControl);
  const DialogKeyAction with = platform::EscapeAction(withCancel);
  // The control found is a push button, yet Escape answers with a command and not with a click.
  EXPECT_EQ(with.kind, DialogKeyAction::Kind::Command);
  EXPECT_EQ(with.commandId, platform::IDCANCEL);
  EXPECT_TRUE(with.fromControl);
}

TEST(DialogNavigation, AnArrowKeyIntoAnEditFieldSelectsItsWholeTextAsTabDoes) {
  // The main window's order: the two radio buttons start the group that the
  // search text, the list and the buttons belong to; the directory box and
  // the program's check boxes follow the group box.
  NavigationControl edit = Control(3, TabStop);
  // The flag is set by hand because Control does not derive it from the style. SelectsTextOnFocus
  // is expected to be true for the two controls that have it.
  edit.isEditField = true;
  NavigationControl combo = Control(9, TabStop);
  combo.isEditField = true;
  // Only index 5 carries WS_GROUP, so the groups are 0 to 4 and 5 to 7. The group box starts the
  // second one but cannot take the focus, so arrow keys there move between 6 and 7.
  const std::vector<NavigationControl> main = {
      Radio(1, 0),               // 0
      Radio(2, 0),               // 1
      edit,                      // 2: the search text
      Control(4, 0),             // 3: a list
      Push(5, 0),                // 4
      Control(8, Group, false),  // 5: the group box
      combo,                     // 6: the directory box
      Control(10, TabStop),      // 7: a check box
  };
  struct Row {
    const char* label;
    std::size_t focused;
    Direction direction;
    std::size_t index;
    bool selects;
  };
  // Up from 0 stays in the first group and wraps to 4 instead of reaching 7, the last control of
  // the window. Up from 7 gives 6, and down from 2 gives 3, a list without text to select.
  const Row rows[] = {
      {"down from the second radio button: the search text", 1, Direction::Forward, 2, true},
      {"up from the list: the search text", 3, Direction::Backward, 2, true},
      {"up from a check box: the directory box's field", 7, Direction::Backward, 6, true},
      {"down from the search text: the list", 2, Direction::Forward, 3, false},
      {"up from the first radio button wraps to the last button", 0, Direction::Backward, 4, false},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.label);
    const std::optional<platform::GroupMove> move =
        platform::NextInGroup(main, row.focused, row.direction);
    ASSERT_TRUE(move.has_value());
    EXPECT_EQ(move->index, row.index);
    // The rule looks only at the control the move lands on, so neither the direction nor the key
    // that led there matters.
    EXPECT_EQ(platform::SelectsTextOnFocus(main[move->index]), row.selects);
  }
  // Tab reaches the same fields by the same rule.
  const std::optional<std::size_t> tab = platform::NextTabStop(main, 7, Direction::Forward);
  ASSERT_TRUE(tab.has_value());
  EXPECT_TRUE(platform::SelectsTextOnFocus(main[*tab]));
}

}  // namespace
