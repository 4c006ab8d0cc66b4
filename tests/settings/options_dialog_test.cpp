// The options dialog: opened from the main window, each click effective at
// once, nothing undone however it closes, nothing written to the file.

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "app/control_ids.h"
#include "platform/core/window/dialog.h"
#include "platform/core/window/window_object.h"
#include "tests/support/program_fixture.h"

namespace driver = platform::test_driver;

namespace {

// Runs the options dialog of a started program and checks the globals AfterLaunchMode and
// BeepWhenFound, which the dialog's buttons write directly. SetUp starts the program, and the
// tests then go through RunOptions, which hands them the open dialog. Each action has to end the
// dialog itself, by OK, Enter or the system menu, before the checks after the call can run. The
// globals outlive a dialog and a test, so each test sets them or clicks them into place before
// relying on them.
class OptionsDialogTest : public ::testing::Test {
 protected:
  // WIN.INI is written before Start, so the program finds its extensions. A failed assertion here
  // keeps the test body from running with a null window.
  void SetUp() override {
    program.WriteWinIni("[Extensions]\ntxt=xdg-open ^.txt\n");
    window = program.Start();
    ASSERT_NE(window, nullptr);
  }

  // Clicks "Options..." and runs `action` inside the modal dialog; returns
  // whether the dialog ran.
  bool RunOptions(const std::function<void(platform::WindowObject&)>& action) {
    bool ran = false;
    // The action is registered before the click, since the modal dialog may run to its end inside
    // the click.
    driver::WhenModal([&](platform::WindowObject& dialog) {
      ran = true;
      action(dialog);
    });
    driver::Click(*window, OptionsButtonId);
    driver::ProcessEvents();
    return ran;
  }

  ProgramFixture program;
  MainWindow* window = nullptr;
};

}  // namespace

TEST_F(OptionsDialogTest, OpensModallyShowingTheCurrentChoices) {
  struct Row {
    int mode;
    bool beep;
    int checkedMode;
    int checkedBeep;
  };
  const std::vector<Row> rows = {
      {AfterLaunchNormal, true, NormalRadioId, BeepOnRadioId},
      {AfterLaunchMinimize, false, MinimizeRadioId, BeepOffRadioId},
      {AfterLaunchExit, true, ExitRadioId, BeepOnRadioId},
      {999, false, ExitRadioId, BeepOffRadioId},  // Any other value shows as Exit.
  };
  for (const Row& row : rows) {
    SCOPED_TRACE("AfterLaunchMode " + std::to_string(row.mode));
    AfterLaunchMode = row.mode;
    BeepWhenFound = row.beep;
    const bool ran = RunOptions([&](platform::WindowObject& dialog) {
      EXPECT_EQ(driver::Caption(dialog), "Seekpad Options");
      EXPECT_TRUE(static_cast<platform::Dialog&>(dialog).IsModal());
      EXPECT_EQ(dialog.Parent(), window);
      // The ids are collected in loop order, modes before beep, so comparing with two ids also
      // proves that exactly one button of each group is checked.
      std::vector<int> checked;
      for (int id : {NormalRadioId, MinimizeRadioId, ExitRadioId, BeepOnRadioId, BeepOffRadioId}) {
        if (driver::IsChecked(dialog, id)) {
          checked.push_back(id);
        }
      }
      EXPECT_EQ(checked, (std::vector<int>{row.checkedMode, row.checkedBeep}));
      driver::Click(dialog, OptionsOkId);
    });
    EXPECT_TRUE(ran);
    // For the row with 999 the dialog shows Exit, yet the variable must still be 999 afterwards.
    EXPECT_EQ(AfterLaunchMode, row.mode) << "opening and OK change nothing";
    EXPECT_EQ(BeepWhenFound, row.beep);
    EXPECT_EQ(program.Main(), window);
  }
}

TEST_F(OptionsDialogTest, EveryClickTakesEffectAtOnceAndStays) {
  AfterLaunchMode = AfterLaunchNormal;
  BeepWhenFound = true;
  ASSERT_TRUE(RunOptions([&](platform::WindowObject& dialog) {
    driver::Click(dialog, MinimizeRadioId);
    EXPECT_EQ(AfterLaunchMode, AfterLaunchMinimize) << "while the dialog is still open";
    EXPECT_FALSE(driver::IsChecked(dialog, NormalRadioId));
    driver::Click(dialog, ExitRadioId);
    EXPECT_EQ(AfterLaunchMode, AfterLaunchExit);
    driver::Click(dialog, BeepOffRadioId);
    EXPECT_FALSE(BeepWhenFound);
    driver::Click(dialog, BeepOnRadioId);
    EXPECT_TRUE(BeepWhenFound);
    driver::Click(dialog, BeepOffRadioId);
    // Closing from the system menu undoes nothing.
    driver::CloseFromSystemMenu(dialog);
  }));
  EXPECT_EQ(AfterLaunchMode, AfterLaunchExit);
  EXPECT_FALSE(BeepWhenFound);

  // Clicking the button that is checked already writes its value again.
  ASSERT_TRUE(RunOptions([&](platform::WindowObject& dialog) {
    ASSERT_TRUE(driver::IsChecked(dialog, ExitRadioId));
    // No button stands for 555, so the value returns to AfterLaunchExit only if a click on the
    // checked button writes even though its state does not change.
    AfterLaunchMode = 555;
    driver::Click(dialog, ExitRadioId);
    EXPECT_EQ(AfterLaunchMode, AfterLaunchExit);
    driver::Click(dialog, OptionsOkId);
  }));
  EXPECT_FALSE(program.ReadSettings().has_value()) << "the dialog writes no settings file";
}

TEST_F(OptionsDialogTest, EnterEndsThroughOkAndEscapeDoesNothing) {
  // Both results are noted inside the dialog and checked after it has closed.
  bool runsAfterEscape = false;
  bool endedByEnter = false;
  ASSERT_TRUE(RunOptions([&](platform::WindowObject& dialog) {
    auto& options = static_cast<platform::Dialog&>(dialog);
    driver::Click(dialog, MinimizeRadioId);
    driver::PressKey(dialog, platform::Key::Escape);
    driver::ProcessEvents();
    runsAfterEscape = options.IsModal();
    // If Escape has ended the dialog, no further key is sent to it.
    if (!runsAfterEscape) {
      return;
    }
    driver::PressKey(dialog, platform::Key::Enter);
    endedByEnter = !options.IsModal();
    // If Enter did not end the dialog, OK does, so that a failure is reported instead of leaving
    // the dialog open.
    if (!endedByEnter) {
      driver::Click(dialog, OptionsOkId);
    }
  }));
  EXPECT_TRUE(runsAfterEscape) << "Escape ended the dialog";
  EXPECT_TRUE(endedByEnter) << "Enter did not end the dialog";
  EXPECT_EQ(AfterLaunchMode, AfterLaunchMinimize);
  EXPECT_EQ(program.Main(), window);
}
