// While "Options..." or "About..." runs modally, the main window takes no
// input: a click on its "Find" or "Cancel" does nothing. An open results
// window stays usable meanwhile.

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "app/control_ids.h"
#include "platform/core/window/dialog.h"
#include "tests/support/search_session.h"

namespace {

namespace driver = platform::test_driver;
using search_session::Mode;
using search_session::SearchSession;

TEST(ModalRun, TheMainWindowIgnoresClicksWhileAResultsWindowStaysUsable) {
  struct Row {
    const char* label;
    int openerId;
    int okId;
  };
  const Row rows[] = {
      {"Options...", OptionsButtonId, OptionsOkId},
      {"About...", AboutButtonId, AboutOkId},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.label);
    SearchSession session;
    session.tree.Write("one.txt", "x");
    session.tree.Write("two.txt", "x");
    MainWindow* window = session.Start();
    ASSERT_NE(window, nullptr);
    session.Tick("TXT");
    search_session::FindOutcome older = session.Find("O", "D:\\", Mode::Names);
    search_session::FindOutcome newer = session.Find("TWO", "D:\\", Mode::Names);
    ASSERT_NE(older.results, nullptr);
    ASSERT_NE(newer.results, nullptr);
    // A Find that got through now would report that nothing was found.
    window->SearchTextEdit->SetText("NOTHING MATCHES THIS");
    const int historyBefore = window->DirectoryCombo->GetCount();
    const std::vector<platform::WindowObject*> windowsBefore = driver::TopLevelWindows();

    bool ran = false;
    driver::WhenModal([&](platform::WindowObject& dialog) {
      ran = true;
      EXPECT_TRUE(driver::IsBlockedByModal(*window));
      EXPECT_FALSE(driver::IsBlockedByModal(*newer.results));

      driver::Click(*window, FindButtonId);
      driver::Click(*window, CancelButtonId);
      driver::ProcessEvents();
      EXPECT_TRUE(driver::TakeMessageBoxes().empty()) << "Find ran";
      EXPECT_EQ(window->DirectoryCombo->GetCount(), historyBefore) << "Find ran";
      EXPECT_EQ(driver::TopLevelWindows().size(), windowsBefore.size() + 1)
          << "a window opened or closed besides the dialog";
      EXPECT_EQ(session.program.Main(), window) << "Cancel closed the main window";
      EXPECT_FALSE(session.program.ReadSettings().has_value()) << "Cancel saved the settings";

      // The newer results window's own "Cancel" closes it, and only it.
      driver::Click(*newer.results, ResultsCancelId);
      driver::ProcessEvents();
      EXPECT_FALSE(SearchSession::IsShown(newer.results));
      EXPECT_TRUE(SearchSession::IsShown(older.results));
      EXPECT_TRUE(static_cast<platform::Dialog&>(dialog).IsModal())
          << "closing the results window ended the dialog";

      driver::Click(dialog, row.okId);
    });
    driver::Click(*window, row.openerId);
    driver::ProcessEvents();
    ASSERT_TRUE(ran);

    // Once the dialog has ended, the main window takes clicks again.
    EXPECT_FALSE(driver::IsBlockedByModal(*window));
    driver::Click(*window, FindButtonId);
    driver::ProcessEvents();
    const std::vector<platform::MessageBoxRecord> boxes = driver::TakeMessageBoxes();
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].text, "No filenames matching the given text were found.");
  }
}

}  // namespace
