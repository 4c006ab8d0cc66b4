// The program's windows as a screen reader meets them, through Qt's
// accessibility interfaces: the roles and names of the controls, windows
// that are frames or dialogs named by their captions, group boxes that label
// their radio buttons, and radio buttons whose accessibility Toggle does what
// a click does.

#include "tests/support/accessibility.h"

#include <gtest/gtest.h>

#include <QComboBox>
#include <QLineEdit>
#include <QMessageBox>
#include <functional>
#include <string>
#include <vector>

#include "app/control_ids.h"
#include "app/program_state.h"
#include "tests/support/qt_widgets.h"
#include "tests/support/search_session.h"

namespace driver = platform::test_driver;
using namespace search_session;
using Paths = std::vector<std::string>;

namespace {

// What a screen reader hears for one window or control: its role and its name.
struct Reading {
  // Says in a failure which control was read. It takes part in the comparison too, so both sides
  // must carry the same label.
  std::string label;
  QAccessible::Role role;
  std::string name;
  bool operator==(const Reading&) const = default;
};

// GoogleTest prints a Reading through this operator when a comparison fails.
std::ostream& operator<<(std::ostream& out, const Reading& reading) {
  return out << reading.label << ": role " << reading.role << " \"" << reading.name << "\"";
}

Reading ReadingOf(std::string label, const QAccessibleInterface* iface) {
  // A missing interface becomes a reading that equals no expected one, so the test fails with a
  // clear text instead of reading through a null pointer.
  if (iface == nullptr) {
    return {std::move(label), QAccessible::NoRole, "(no interface)"};
  }
  return {std::move(label), iface->role(), AccessibleName(iface)};
}

// Starts the program on three files that tell the two search modes apart. For "zebra", a search by
// contents finds alpha.txt and bravo.txt, while a search by name finds zebra.txt. Every test
// begins with the text, the directory and the TXT box already set, and still in the default mode,
// by name.
class AccessibilityTest : public ::testing::Test {
 protected:
  void SetUp() override {
    session.tree.Write("alpha.txt", "a zebra inside");
    session.tree.Write("bravo.txt", "another zebra");
    session.tree.Write("zebra.txt", "only its name has it");
    // A fatal failure in SetUp keeps the test body from running, so the tests can use `window`
    // without checking it.
    ASSERT_NE(session.Start(), nullptr);
    window = session.window;
    session.Tick("TXT");
    window->SearchTextEdit->SetText("zebra");
    window->DirectoryCombo->SetText("D:\\");
  }

  // Clicks a button of the main window that runs a modal dialog, and runs
  // `action` inside it; returns whether the dialog ran.
  bool InModal(int buttonId, const std::function<void(platform::WindowObject&)>& action) {
    bool ran = false;
    // Registered before the click, because the action has to run while the dialog is modal. OK is
    // clicked after it, so `action` must leave the dialog open.
    driver::WhenModal([&](platform::WindowObject& dialog) {
      ran = true;
      action(dialog);
      // Any button but Options is taken to open the about box, so a third dialog would need its
      // own OK id here.
      driver::Click(dialog, buttonId == OptionsButtonId ? OptionsOkId : AboutOkId);
    });
    driver::Click(*window, buttonId);
    driver::ProcessEvents();
    return ran;
  }

  SearchSession session{{"txt"}};
  // Borrowed from `session`, which started it.
  MainWindow* window = nullptr;
};

TEST_F(AccessibilityTest, TheMainWindowsControlsHaveTheirRolesAndNames) {
  // Id 0 stands for the window itself; the other ids are its controls.
  const std::vector<std::pair<int, Reading>> controls = {
      {0, {"the window", QAccessible::Window, "Seekpad"}},
      {FileNameRadioId, {"File name", QAccessible::RadioButton, "File name"}},
      {FileContentsRadioId, {"File contents", QAccessible::RadioButton, "File contents"}},
      {SearchTextId, {"the search text", QAccessible::EditableText, "Search text"}},
      {RecentFindsId, {"the recent files", QAccessible::List, "Recently launched files"}},
      {FindButtonId, {"Find", QAccessible::Button, "Find"}},
      {CancelButtonId, {"Cancel", QAccessible::Button, "Cancel"}},
      {OptionsButtonId, {"Options", QAccessible::Button, "Options..."}},
      {AboutButtonId, {"About", QAccessible::Button, "About..."}},
      {ExtensionGroupId, {"the extension frame", QAccessible::Grouping, "Extensions"}},
      {ExtensionBoxId(1), {"an extension box", QAccessible::CheckBox, "TXT"}},
  };
  for (const auto& [id, expected] : controls) {
    // The expected label is handed in, so only role and name can differ.
    EXPECT_EQ(ReadingOf(expected.label, AccessibleOf(*window, id)), expected);
  }
  // The directory box's field is what takes the focus and is read out (Qt
  // names the box itself by its text).
  QAccessibleInterface* combo = AccessibleOf(*window, DirectoryComboId);
  ASSERT_NE(combo, nullptr);
  EXPECT_EQ(combo->role(), QAccessible::ComboBox);
  auto* box = qobject_cast<QComboBox*>(combo->object());
  ASSERT_NE(box, nullptr);
  // If the box had no edit field, lineEdit() would be null and the reading would be "(no
  // interface)", failing the comparison without a crash.
  EXPECT_EQ(
      ReadingOf("the directory field", QAccessible::queryAccessibleInterface(box->lineEdit())),
      (Reading{"the directory field", QAccessible::EditableText, "Start directory"}));
}

TEST_F(AccessibilityTest, TheButtonEnterWouldClickReadsAsTheDefault) {
  // A search by contents has two hits, which brings up the results window this test needs.
  driver::Click(*window, FileContentsRadioId);
  FindOutcome found = session.ClickFind();
  ASSERT_NE(found.results, nullptr);
  // Asks for the interface and its state afresh on each call, since the default moves with the
  // focus.
  auto isDefault = [&](int id) {
    QAccessibleInterface* button = AccessibleOf(*found.results, id);
    return button != nullptr && button->state().defaultButton;
  };
  auto focus = [&](int id) {
    // At most four Tabs are pressed, so a control that never takes the focus fails the ASSERT
    // instead of looping for ever. If the control already has the focus, no Tab is pressed.
    for (int tab = 0; tab < 4 && driver::FocusedControlId(*found.results) != id; ++tab) {
      driver::PressKey(*found.results, platform::Key::Tab);
    }
    return driver::FocusedControlId(*found.results) == id;
  };
  // A push button with the focus is the default while it has it.
  ASSERT_TRUE(focus(ResultsCancelId));
  EXPECT_TRUE(isDefault(ResultsCancelId));
  EXPECT_FALSE(isDefault(LaunchButtonId));
  // The focus goes on to the other button, so the first must also lose its default state and not
  // just share it.
  ASSERT_TRUE(focus(LaunchButtonId));
  EXPECT_TRUE(isDefault(LaunchButtonId));
  EXPECT_FALSE(isDefault(ResultsCancelId));
}

TEST_F(AccessibilityTest, WindowsAreFramesAndDialogsNamedByTheirCaptions) {
  // Readings are gathered while each window is open and compared together at the end. The pushes
  // must therefore keep the order of the expected list.
  std::vector<Reading> readings;
  readings.push_back(ReadingOf("main window", AccessibleOf(*window)));

  // "bravo.txt" and "alpha.txt" hold the text.
  driver::Click(*window, FileContentsRadioId);
  FindOutcome found = session.ClickFind();
  ASSERT_NE(found.results, nullptr);
  readings.push_back(ReadingOf("results window", AccessibleOf(*found.results)));
  readings.push_back(ReadingOf("results list", AccessibleOf(*found.results, ResultsListId)));

  EXPECT_TRUE(InModal(OptionsButtonId, [&](platform::WindowObject& dialog) {
    readings.push_back(ReadingOf("options", AccessibleOf(dialog)));
  }));
  EXPECT_TRUE(InModal(AboutButtonId, [&](platform::WindowObject& dialog) {
    readings.push_back(ReadingOf("about", AccessibleOf(dialog)));
    readings.push_back(ReadingOf("about text", AccessibleOf(dialog, AboutTextId)));
    readings.push_back(ReadingOf("about icon", AccessibleOf(dialog, AboutIconId)));
  }));

  // Read while the box shows; the driver's answer comes after.
  driver::Post([&] {
    QMessageBox* box = ShownMessageBox();
    readings.push_back(ReadingOf("message box", QAccessible::queryAccessibleInterface(box)));
  });
  // No file holds this text, so the search ends in a message box and not in a results window.
  window->SearchTextEdit->SetText("nowhere to be found");
  found = session.ClickFind();
  // Exactly one box came up, so the reading posted above belongs to this search.
  ASSERT_EQ(found.boxes.size(), 1u);

  const std::vector<Reading> expected = {
      {"main window", QAccessible::Window, "Seekpad"},
      {"results window", QAccessible::Window, "2 Files Found"},
      {"results list", QAccessible::List, "Found files"},
      {"options", QAccessible::Dialog, "Seekpad Options"},
      {"about", QAccessible::Dialog, "About Seekpad"},
      {"about text", QAccessible::EditableText, "About text"},
      {"about icon", QAccessible::Graphic, "Seekpad icon"},
      {"message box", QAccessible::Dialog, "0 Files Found"},
  };
  EXPECT_EQ(readings, expected);
}

TEST_F(AccessibilityTest, GroupBoxesLabelTheRadioButtonsInsideThem) {
  using Names = std::vector<std::string>;
  // One control, the relation asked about and the names expected at its other end. A group box is
  // asked with Labelled and gives its buttons' captions; a button is asked with Label and gives
  // its group's caption. Empty names mean no such relation, as for the OK button.
  struct Row {
    int id;
    QAccessible::Relation relation;
    Names names;
  };
  const std::vector<Row> options = {
      {AfterLaunchGroupId, QAccessible::Labelled, {"Normal", "Minimize", "Exit"}},
      {NormalRadioId, QAccessible::Label, {"After launch"}},
      {MinimizeRadioId, QAccessible::Label, {"After launch"}},
      {ExitRadioId, QAccessible::Label, {"After launch"}},
      {OptionsOkId, QAccessible::Label, {}},
      {BeepGroupId, QAccessible::Labelled, {"On", "Off"}},
      {BeepOnRadioId, QAccessible::Label, {"Beep when found"}},
      {BeepOffRadioId, QAccessible::Label, {"Beep when found"}},
  };
  EXPECT_TRUE(InModal(OptionsButtonId, [&](platform::WindowObject& dialog) {
    for (const Row& row : options) {
      // Adds the control's id to any failure in this pass; without it the rows could not be told
      // apart.
      SCOPED_TRACE("control " + std::to_string(row.id));
      EXPECT_EQ(RelatedNames(AccessibleOf(dialog, row.id), row.relation), row.names);
    }
  }));
  // The main window's radio buttons lie above its only frame.
  EXPECT_EQ(RelatedNames(AccessibleOf(*window, FileNameRadioId), QAccessible::Label), Names{});
  // The frame holds check boxes, and the empty list shows that these are not tied to it as radio
  // buttons are to theirs.
  EXPECT_EQ(RelatedNames(AccessibleOf(*window, ExtensionGroupId), QAccessible::Labelled), Names{});
}

TEST_F(AccessibilityTest, ToggleChecksAnOptionAloneInItsGroupAndTakesEffectAtOnce) {
  // A button to toggle and the whole state expected afterwards. `checked` covers both groups, so a
  // toggle that disturbed the other group would be noticed.
  struct Step {
    int id;
    int mode;
    bool beep;
    std::vector<int> checked;
  };
  // Each step toggles one button, the checked ones too.
  const std::vector<Step> steps = {
      {MinimizeRadioId, AfterLaunchMinimize, true, {MinimizeRadioId, BeepOnRadioId}},
      {ExitRadioId, AfterLaunchExit, true, {ExitRadioId, BeepOnRadioId}},
      {ExitRadioId, AfterLaunchExit, true, {ExitRadioId, BeepOnRadioId}},
      {BeepOffRadioId, AfterLaunchExit, false, {ExitRadioId, BeepOffRadioId}},
      {BeepOffRadioId, AfterLaunchExit, false, {ExitRadioId, BeepOffRadioId}},
      {BeepOnRadioId, AfterLaunchExit, true, {ExitRadioId, BeepOnRadioId}},
      {NormalRadioId, AfterLaunchNormal, true, {NormalRadioId, BeepOnRadioId}},
  };
  // Set before the dialog opens, because SetupWindow checks the buttons from these two values. The
  // first step relies on it: it toggles only Minimize, yet expects the beep to be on.
  AfterLaunchMode = AfterLaunchNormal;
  BeepWhenFound = true;
  EXPECT_TRUE(InModal(OptionsButtonId, [&](platform::WindowObject& dialog) {
    for (const Step& step : steps) {
      SCOPED_TRACE("toggle of " + std::to_string(step.id));
      EXPECT_TRUE(DoAccessibleAction(AccessibleOf(dialog, step.id),
                                     QAccessibleActionInterface::toggleAction()));
      std::vector<int> checked;
      // The ids are visited in this fixed order, so each step must list its after-launch button
      // before its beep button.
      for (int id : {NormalRadioId, MinimizeRadioId, ExitRadioId, BeepOnRadioId, BeepOffRadioId}) {
        if (IsAccessiblyChecked(AccessibleOf(dialog, id))) {
          checked.push_back(id);
        }
        // What a screen reader is told must agree with the state of the button itself.
        EXPECT_EQ(driver::IsChecked(dialog, id), IsAccessiblyChecked(AccessibleOf(dialog, id)));
      }
      EXPECT_EQ(checked, step.checked);
      // Tested while the dialog is still open, before InModal clicks OK; that is what shows the
      // choice takes effect at once.
      EXPECT_EQ(AfterLaunchMode, step.mode);
      EXPECT_EQ(BeepWhenFound, step.beep);
    }
  }));
}

TEST_F(AccessibilityTest, ToggleOfTheSearchModeDecidesHowFindSearchesAndWhatIsSaved) {
  // Both interfaces are fetched once and asked again after each toggle, so they must report the
  // current state and not that of the moment they were fetched.
  QAccessibleInterface* byName = AccessibleOf(*window, FileNameRadioId);
  QAccessibleInterface* byContents = AccessibleOf(*window, FileContentsRadioId);
  const QString toggle = QAccessibleActionInterface::toggleAction();
  ASSERT_TRUE(IsAccessiblyChecked(byName)) << "the default mode is by name";

  // Toggling the checked choice leaves it checked, as a click would.
  EXPECT_TRUE(DoAccessibleAction(byName, toggle));
  EXPECT_TRUE(IsAccessiblyChecked(byName));
  EXPECT_FALSE(IsAccessiblyChecked(byContents));

  EXPECT_TRUE(DoAccessibleAction(byContents, toggle));
  EXPECT_FALSE(IsAccessiblyChecked(byName));
  EXPECT_TRUE(IsAccessiblyChecked(byContents));
  // Find and SaveSettings depend on the program's own button objects, so these must have followed
  // the toggle as well.
  EXPECT_EQ(window->FileNameRadio->GetCheck(), platform::BF_UNCHECKED);
  EXPECT_EQ(window->FileContentsRadio->GetCheck(), platform::BF_CHECKED);

  // By contents: the two files that hold the text, not the one named after it.
  FindOutcome found = session.ClickFind();
  ASSERT_NE(found.results, nullptr);
  Paths expected;
  // The filter works on names but stands for the contents: zebra.txt is the one file written
  // without the word inside. The lists are compared entry by entry, so the order of the hits
  // counts too.
  ExpectedDiscovery(
      session.tree.Path(), "D:\\", [](const std::string& name) { return name != "zebra.txt"; },
      &expected);
  EXPECT_EQ(driver::ListEntries(*found.results, ResultsListId), expected);

  // The settings are read back only after Cancel has been clicked in the main window. SaveSettings
  // writes "Contents" whenever the by-name button is not checked, so the saved value shows that
  // the toggle reached it.
  driver::Click(*window, CancelButtonId);
  const std::optional<std::string> saved = session.program.ReadSettings();
  ASSERT_TRUE(saved.has_value());
  EXPECT_EQ(ProgramFixture::IniValue(*saved, "Options", "SearchFor"), "Contents");
}

}  // namespace
