// The results window: one per successful search, its own class and list,
// launching its own entries, and closing on its own.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/core/window/window_class.h"
#include "platform/core/window/windows_constants.h"
#include "results/results_dialog.h"
#include "search/search_state.h"
#include "tests/support/search_session.h"

namespace driver = platform::test_driver;
using namespace search_session;

namespace {

using Paths = std::vector<std::string>;

class ResultsWindowTest : public ::testing::Test {
 protected:
  void SetUp() override {
    session.tree.Write("Old/old1.txt", "");
    session.tree.Write("Old/old2.txt", "");
    session.tree.Write("New/new.txt", "");
    ASSERT_NE(session.Start(), nullptr);
    window = session.window;
    session.Tick("TXT");
    AfterLaunchMode = AfterLaunchNormal;
  }

  SearchSession session;
  MainWindow* window = nullptr;
};

}  // namespace

TEST_F(ResultsWindowTest, EverySearchOpensAWindowOfItsOwn) {
  // The class is registered with the first results window of the process.
  const bool registeredBefore = platform::FindWindowClass("FilesFound") != nullptr;
  const int before = platform::WindowClassRegistrations();
  const FindOutcome older = session.Find("", "D:\\Old", Mode::Names);
  const int registrations = platform::WindowClassRegistrations();
  EXPECT_EQ(registrations - before, registeredBefore ? 0 : 1);
  const FindOutcome newer = session.Find("", "D:\\New", Mode::Names);
  ASSERT_NE(older.results, nullptr);
  ASSERT_NE(newer.results, nullptr);
  ASSERT_NE(older.results, newer.results);

  // One class, registered once, without an icon of its own.
  EXPECT_EQ(platform::WindowClassRegistrations(), registrations);
  const platform::WindowClass* filesFound = platform::FindWindowClass("FilesFound");
  ASSERT_NE(filesFound, nullptr);
  EXPECT_FALSE(filesFound->icon);

  for (const FindOutcome* found : {&older, &newer}) {
    EXPECT_EQ(found->results->Parent(), window);
    EXPECT_TRUE(found->results->IsVisible());
    EXPECT_EQ(driver::ControlText(*found->results, LaunchButtonId), "Launch");
    EXPECT_EQ(driver::ControlText(*found->results, ResultsCancelId), "Cancel");
  }
  EXPECT_EQ(driver::Caption(*older.results), "2 Files Found");
  EXPECT_EQ(driver::Caption(*newer.results), "1 File Found");
  EXPECT_EQ(driver::ListEntries(*newer.results, ResultsListId), Paths{"D:\\New\\new.txt"});

  // The older window launches its own entries, though the table now holds the newer search.
  ASSERT_EQ(FoundCount, 1);
  const Paths olderEntries = driver::ListEntries(*older.results, ResultsListId);
  ASSERT_EQ(olderEntries.size(), 2u);
  driver::DoubleClickListEntry(*older.results, ResultsListId, 1);
  driver::ProcessEvents();
  const std::vector<Launch> launches = session.recorder.WaitForLaunches(1);
  ASSERT_EQ(launches.size(), 1u);
  EXPECT_EQ(launches[0].argument, session.tree / ("Old/" + olderEntries[1].substr(7)));

  // "Cancel" closes its own window only; the system menu's Close does the same.
  driver::Click(*newer.results, ResultsCancelId);
  driver::ProcessEvents();
  EXPECT_FALSE(SearchSession::IsShown(newer.results));
  EXPECT_TRUE(SearchSession::IsShown(older.results));
  EXPECT_EQ(driver::ListEntries(*older.results, ResultsListId), olderEntries);
  driver::CloseFromSystemMenu(*older.results);
  driver::ProcessEvents();
  for (platform::WindowObject* child : window->Children()) {
    EXPECT_EQ(dynamic_cast<ResultsDialog*>(child), nullptr);
  }

  // With every results window gone, the next search opens one again, of the same class.
  const FindOutcome again = session.Find("", "D:\\Old", Mode::Names);
  ASSERT_NE(again.results, nullptr);
  EXPECT_EQ(driver::Caption(*again.results), "2 Files Found");
  EXPECT_EQ(platform::WindowClassRegistrations(), registrations);
}

TEST_F(ResultsWindowTest, KeysAndCommandsOfTheWindow) {
  const FindOutcome found = session.Find("", "D:\\Old", Mode::Names);
  ASSERT_NE(found.results, nullptr);
  platform::WindowObject& results = *found.results;

  // Escape closes nothing and launches nothing.
  driver::ClickListEntry(results, ResultsListId, 1);
  driver::PressKey(results, platform::Key::Escape);
  driver::ProcessEvents();
  EXPECT_TRUE(SearchSession::IsShown(&results));

  // A double-click notification launches whatever control it names; any
  // other notification goes the ordinary way and launches nothing.
  platform::Message selectionChange{platform::WM_COMMAND, ResultsListId, platform::LBN_SELCHANGE,
                                    true};
  results.Dispatch(selectionChange);
  driver::ProcessEvents();
  EXPECT_TRUE(session.recorder.SettledLaunches().empty());

  platform::Message doubleClick{platform::WM_COMMAND, 999, platform::LBN_DBLCLK, true};
  results.Dispatch(doubleClick);
  driver::ProcessEvents();
  const std::vector<Launch> launches = session.recorder.WaitForLaunches(1);
  ASSERT_EQ(launches.size(), 1u);
  const std::string selected = driver::ListEntries(results, ResultsListId).at(1);
  EXPECT_EQ(launches[0].argument, session.tree / ("Old/" + selected.substr(7)));
  EXPECT_TRUE(SearchSession::IsShown(&results));
}
