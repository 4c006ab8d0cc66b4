// Launching through the real shell service: what the associated program is
// asked to open, the recent-files list, the after-launch modes from a results
// window and from the recent-files list, and failed launches.

#include "results/launch.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <string>
#include <vector>

#include "app/control_ids.h"
#include "platform/core/disk/drives.h"
#include "platform/core/shell/shell.h"
#include "platform/core/window/windows_constants.h"
#include "results/results_dialog.h"
#include "tests/support/search_session.h"

namespace driver = platform::test_driver;
using namespace search_session;

namespace {

using Paths = std::vector<std::string>;

// Where a launch is made from. It decides which list supplies the entry, which window owns an
// error box and whether a results window may close.
enum class Origin { ResultsWindow, RecentFiles };

// The results windows the main window still holds.
int ResultsWindowCount(const MainWindow& window) {
  // Children of other classes, such as the controls, fail the cast and are not counted.
  int count = 0;
  for (platform::WindowObject* child : window.Children()) {
    if (dynamic_cast<ResultsDialog*>(child) != nullptr) {
      ++count;
    }
  }
  return count;
}

// Each test starts with a running program, one results window listing the three files of D:\Docs,
// and two recent files loaded from the settings. Tests that end or minimise the program call SetUp
// again to get back to this state.
class LaunchTest : public ::testing::Test {
 protected:
  void SetUp() override {
    session.tree.Write("Docs/alpha.txt", "a");
    session.tree.Write("Docs/beta.txt", "b");
    session.tree.Write("Docs/gamma.txt", "c");
    session.tree.Write("Other/delta.txt", "d");
    // A recent file whose association names a program that does not exist,
    // and one with no association at all.
    session.program.WriteSettings("[RecentFinds]\n1=D:\\Docs\\alpha.txt\n2=D:\\Other\\delta.txt\n");
    ASSERT_NE(session.Start(), nullptr);
    window = session.window;
    session.Tick("TXT");
    // The mode is a global that outlives a test, and some tests leave it on Exit, so it is set
    // back here.
    AfterLaunchMode = AfterLaunchNormal;
    const FindOutcome found = session.Find("", "D:\\Docs", Mode::Names);
    results = found.results;
    ASSERT_NE(results, nullptr);
    // The tests use entries 0 to 2 of this list without checking again that they exist.
    ASSERT_EQ(driver::ListEntries(*results, ResultsListId).size(), 3u);
  }
  // The override is global too; an empty one brings back the real shell, so the next test does not
  // get a canned result code.
  void TearDown() override { platform::SetShellExecuteOverride({}); }

  // Launches entry `index` of the results window, or of the recent-files list.
  void LaunchFrom(Origin origin, int index) {
    // The results window is launched from in two steps, selecting and then pressing Launch, while
    // the recent-files list takes a double-click. Events are processed afterwards so that windows
    // due to close are gone before a test looks.
    if (origin == Origin::ResultsWindow) {
      driver::ClickListEntry(*results, ResultsListId, index);
      driver::Click(*results, LaunchButtonId);
    } else {
      driver::DoubleClickListEntry(*window, RecentFindsId, index);
    }
    driver::ProcessEvents();
  }

  // Read the entry before launching: a launch moves it to the top of the recent files, so the same
  // index may then name another file. An index outside the list throws.
  std::string EntryOf(Origin origin, int index) {
    return origin == Origin::ResultsWindow ? driver::ListEntries(*results, ResultsListId).at(index)
                                           : driver::ListEntries(*window, RecentFindsId).at(index);
  }

  // A path without a host equivalent becomes "?", so the comparison fails with a readable message
  // instead of the test reading an empty optional.
  static std::string HostOf(const std::string& dos) {
    return platform::HostPath(dos).value_or("?");
  }
  // Canonical form resolves symbolic links, so that the directory compares equal to the one the
  // launched program reports.
  std::string LaunchDirectory() const {
    return std::filesystem::canonical(session.program.DriveRoot()).string();
  }

  SearchSession session;
  // Both pointers are set by SetUp. After a launch that closes the results window or ends the
  // program they must not be used until SetUp has run again.
  MainWindow* window = nullptr;
  platform::WindowObject* results = nullptr;
};

}  // namespace

// Three ways from the results window run first, on three different entries, and the recent-files
// list that they build up is then used for a fourth launch.
TEST_F(LaunchTest, EveryWayOfLaunchingOpensTheEntryAndPutsItOnTop) {
  struct Row {
    const char* label;
    int index;
    std::function<void()> launch;
  };
  const std::vector<Row> rows = {
      {"Launch button", 1,
       [&] {
         driver::ClickListEntry(*results, ResultsListId, 1);
         driver::Click(*results, LaunchButtonId);
       }},
      {"double-click in the results", 2,
       [&] { driver::DoubleClickListEntry(*results, ResultsListId, 2); }},
      {"Enter in the results list", 0,
       [&] {
         driver::ClickListEntry(*results, ResultsListId, 0);
         driver::PressKey(*results, platform::Key::Enter);
       }},
  };
  // The recorder keeps every launch of the session, so the test waits for a running total: 1, 2
  // and 3 for the rows, then 4 for the launch from the recent files.
  std::size_t launched = 0;
  for (const Row& row : rows) {
    SCOPED_TRACE(row.label);
    const std::string path = EntryOf(Origin::ResultsWindow, row.index);
    row.launch();
    driver::ProcessEvents();
    const std::vector<Launch> launches = session.recorder.WaitForLaunches(++launched);
    ASSERT_EQ(launches.size(), launched);
    // The launch directory is C:\, whatever drive the file is on.
    EXPECT_EQ(launches.back(), (Launch{LaunchDirectory(), HostOf(path)}));
    EXPECT_EQ(driver::ListEntries(*window, RecentFindsId).front(), path);
    EXPECT_EQ(driver::SelectedIndex(*window, RecentFindsId), 0);
    // Nothing more under the option Normal: the window stays with its selection.
    EXPECT_TRUE(SearchSession::IsShown(results));
    EXPECT_EQ(driver::SelectedIndex(*results, ResultsListId), row.index);
    EXPECT_FALSE(window->IsMinimized());
  }

  // The same file again, now from the recent-files list: one entry, on top.
  const std::string again = EntryOf(Origin::RecentFiles, 2);
  LaunchFrom(Origin::RecentFiles, 2);
  ASSERT_EQ(session.recorder.WaitForLaunches(++launched).size(), launched);
  const Paths recent = driver::ListEntries(*window, RecentFindsId);
  EXPECT_EQ(recent.front(), again);
  EXPECT_EQ(std::count(recent.begin(), recent.end(), again), 1);
  EXPECT_EQ(recent.size(), 4u);  // Three launched from the results, one loaded before.
}

TEST_F(LaunchTest, TheLaunchStartsInTheRootOfCWhereverCsCurrentDirectoryIs) {
  // A search on C: leaves C:'s current directory off its root.
  session.program.Root().Write("c/Away/x.txt", "x");
  const FindOutcome away = session.Find("", "C:\\Away", Mode::Names);
  ASSERT_NE(away.results, nullptr);
  // This is the precondition of the test: if C: were still at its root, a launch that wrongly used
  // the current directory would pass unnoticed.
  ASSERT_EQ(platform::CurrentDirectory(), "C:\\Away");
  // One window lists a file on C: and the other files on D:, so the start directory is shown to
  // depend neither on the drive nor on the search.
  for (platform::WindowObject* list : {away.results, results}) {
    const std::string path = driver::ListEntries(*list, ResultsListId).at(0);
    SCOPED_TRACE(path);
    const std::size_t before = session.recorder.Launches().size();
    driver::DoubleClickListEntry(*list, ResultsListId, 0);
    driver::ProcessEvents();
    const std::vector<Launch> launches = session.recorder.WaitForLaunches(before + 1);
    ASSERT_EQ(launches.size(), before + 1);
    EXPECT_EQ(launches.back(), (Launch{LaunchDirectory(), HostOf(path)}));
  }
}

// Minimize closes only the results window that the launch came from, so from the recent files it
// closes none. Exit ends the program from either origin, which takes all the windows with it.
TEST_F(LaunchTest, AfterLaunchModeTakesEffectFromEitherOrigin) {
  struct Row {
    const char* label;
    int mode;
    Origin origin;
    bool resultsWindowCloses;
    bool minimized;
    bool programEnds;
  };
  const std::vector<Row> rows = {
      {"Normal from the results", AfterLaunchNormal, Origin::ResultsWindow, false, false, false},
      {"Normal from the recent files", AfterLaunchNormal, Origin::RecentFiles, false, false, false},
      {"Minimize from the results", AfterLaunchMinimize, Origin::ResultsWindow, true, true, false},
      {"Minimize from the recent files", AfterLaunchMinimize, Origin::RecentFiles, false, true,
       false},
      {"Exit from the results", AfterLaunchExit, Origin::ResultsWindow, true, true, true},
      {"Exit from the recent files", AfterLaunchExit, Origin::RecentFiles, true, true, true},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.label);
    // The order matters: once the program has ended, window is no longer valid, so Main is asked
    // first. The two Normal rows and the first Minimize row share one program; each later row
    // follows a minimised or ended one and starts afresh.
    if (session.program.Main() == nullptr || window->IsMinimized()) {
      SetUp();  // The previous row ended the program or minimised it.
      // A failed ASSERT inside SetUp returns only from SetUp, so the test has to check for the
      // failure and stop itself.
      ASSERT_FALSE(HasFailure());
    }
    // A second results window, which no launch from the first one closes.
    const FindOutcome other = session.Find("", "D:\\Other", Mode::Names);
    ASSERT_NE(other.results, nullptr);
    // Windows opened by earlier rows may still be there, so the number is compared with this one
    // and not with a fixed count.
    const int windowsBefore = ResultsWindowCount(*window);
    const std::size_t launchesBefore = session.recorder.Launches().size();

    AfterLaunchMode = row.mode;
    const std::string path = EntryOf(row.origin, 1);
    LaunchFrom(row.origin, 1);
    const std::vector<Launch> launches = session.recorder.WaitForLaunches(launchesBefore + 1);
    ASSERT_EQ(launches.size(), launchesBefore + 1);
    EXPECT_EQ(launches.back().argument, HostOf(path));

    // After Exit the window pointers are no longer usable, so the row is judged by the saved
    // settings alone and the checks further down are skipped.
    if (row.programEnds) {
      EXPECT_EQ(session.program.Main(), nullptr);
      EXPECT_TRUE(driver::TopLevelWindows().empty());
      // Saved just before the end, with the launched file on top.
      const std::optional<std::string> ini = session.program.ReadSettings();
      ASSERT_TRUE(ini.has_value());
      EXPECT_EQ(ProgramFixture::IniValue(*ini, "RecentFinds", "1"), path);
      EXPECT_EQ(ProgramFixture::IniValue(*ini, "Options", "AfterLaunch"), "Exit");
      continue;
    }
    ASSERT_EQ(session.program.Main(), window);
    EXPECT_EQ(driver::ListEntries(*window, RecentFindsId).front(), path);
    EXPECT_EQ(window->IsMinimized(), row.minimized);
    EXPECT_EQ(ResultsWindowCount(*window), windowsBefore - (row.resultsWindowCloses ? 1 : 0));
    // The first results window may be read only in the rows where it stays open.
    if (!row.resultsWindowCloses) {
      EXPECT_EQ(driver::ListEntries(*results, ResultsListId).size(), 3u);
    }
    // The other results window is untouched.
    EXPECT_EQ(driver::ListEntries(*other.results, ResultsListId), Paths{"D:\\Other\\delta.txt"});
  }
}

// Each failure is tried under all three modes, because a failed launch must not minimise, close or
// end anything even when the mode says so.
TEST_F(LaunchTest, AFailedLaunchShowsTheTextForItsCodeAndChangesNothing) {
  struct Row {
    const char* label;
    int code;  // -1: the real shell's answer.
    Origin origin;
    int index;  // -1: the entry of the file removed since the search.
    const char* text;
  };
  const std::vector<Row> rows = {
      {"code 0", 0, Origin::ResultsWindow, 0, "0"},
      {"code 2", 2, Origin::ResultsWindow, 0, "Invalid path."},
      {"code 3, a directory on the way that is a file", 3, Origin::RecentFiles, 0, "3"},
      {"code 16", 16, Origin::ResultsWindow, 0, "Application already running."},
      {"code 31", 31, Origin::ResultsWindow, 0, "31"},
      {"code 32", 32, Origin::RecentFiles, 0, "32"},
      {"a file gone since the search", -1, Origin::ResultsWindow, -1, "Invalid path."},
      {"a recent file gone since", -1, Origin::RecentFiles, 1, "Invalid path."},
  };
  // The file is deleted after the search, so it is still listed and can be launched, but the shell
  // no longer finds it.
  std::filesystem::remove(session.tree / "Docs/gamma.txt");
  const Paths listed = driver::ListEntries(*results, ResultsListId);
  // The position is looked up so that the test does not rely on the order of the results. If the
  // entry were missing, the result would be 3, which the next check rejects.
  const int gone = static_cast<int>(std::find(listed.begin(), listed.end(), "D:\\Docs\\gamma.txt") -
                                    listed.begin());
  ASSERT_LT(gone, 3);
  // This file is entry 1 of the recent files. As failed launches leave that list alone, the index
  // holds for every row and mode.
  std::filesystem::remove(session.tree / "Other/delta.txt");
  int calls = 0;
  for (int mode : {AfterLaunchNormal, AfterLaunchMinimize, AfterLaunchExit}) {
    for (const Row& row : rows) {
      SCOPED_TRACE(std::string(row.label) + ", mode " + std::to_string(mode));
      AfterLaunchMode = mode;
      if (row.code >= 0) {
        // The code is captured by value, while calls is captured by reference so that the count
        // adds up over all the rows.
        platform::SetShellExecuteOverride([&, code = row.code](std::string_view) {
          ++calls;
          return code;
        });
      } else {
        platform::SetShellExecuteOverride({});
      }
      const Paths recent = driver::ListEntries(*window, RecentFindsId);
      const int windows = ResultsWindowCount(*window);
      const std::string owner =
          row.origin == Origin::ResultsWindow ? driver::Caption(*results) : "Seekpad";
      // The double-click in LaunchFrom selects the entry itself. Selecting it beforehand makes the
      // selection recorded next the one expected after the launch, so any later change comes from
      // the launch code.
      if (row.origin == Origin::RecentFiles) {
        driver::ClickListEntry(*window, RecentFindsId, row.index);
      }
      const int selection = driver::SelectedIndex(*window, RecentFindsId);
      LaunchFrom(row.origin, row.index < 0 ? gone : row.index);

      const std::vector<platform::MessageBoxRecord> boxes = driver::TakeMessageBoxes();
      // Exactly one box is expected for a row, so a failure reported twice is caught as well as
      // one passed over in silence.
      ASSERT_EQ(boxes.size(), 1u);
      EXPECT_EQ(boxes[0].text, row.text);
      EXPECT_EQ(boxes[0].caption, "Seekpad Error");
      EXPECT_EQ(boxes[0].ownerCaption, owner);
      // Under Exit this shows that the program survived, and it has to hold before window is used
      // below.
      ASSERT_EQ(session.program.Main(), window);
      EXPECT_EQ(driver::ListEntries(*window, RecentFindsId), recent);
      EXPECT_EQ(driver::SelectedIndex(*window, RecentFindsId), selection);
      EXPECT_EQ(ResultsWindowCount(*window), windows);
      EXPECT_FALSE(window->IsMinimized());
    }
  }
  // Six of the eight rows have a code of their own and run under three modes, which makes 18
  // calls; the two rows with -1 go to the real shell.
  EXPECT_EQ(calls, 3 * 6);
  EXPECT_TRUE(session.recorder.SettledLaunches().empty());

  // Results above 32 are success.
  platform::SetShellExecuteOverride([](std::string_view) { return 33; });
  AfterLaunchMode = AfterLaunchNormal;
  LaunchFrom(Origin::ResultsWindow, 1);
  EXPECT_TRUE(driver::TakeMessageBoxes().empty());
  EXPECT_EQ(driver::ListEntries(*window, RecentFindsId).front(), EntryOf(Origin::ResultsWindow, 1));
}

TEST_F(LaunchTest, WithoutASelectedEntryNothingIsLaunched) {
  int calls = 0;
  // 42 would count as success, so a launch made by mistake would show in the recent files as well
  // as in the call count.
  platform::SetShellExecuteOverride([&](std::string_view) {
    ++calls;
    return 42;
  });
  const Paths recent = driver::ListEntries(*window, RecentFindsId);
  static_cast<ResultsDialog*>(results)->ResultsList->SetSelIndex(-1);
  driver::Click(*results, LaunchButtonId);

  // A double-click notification of the recent-files list with nothing selected.
  window->RecentFindsList->SetSelIndex(-1);
  // The notification is dispatched by hand, because a double-click made through the driver would
  // select an entry first.
  platform::Message doubleClick{platform::WM_COMMAND, RecentFindsId, platform::LBN_DBLCLK, true};
  window->Dispatch(doubleClick);
  driver::ProcessEvents();

  EXPECT_EQ(calls, 0);
  EXPECT_TRUE(driver::TakeMessageBoxes().empty());
  EXPECT_EQ(driver::ListEntries(*window, RecentFindsId), recent);
  EXPECT_TRUE(SearchSession::IsShown(results));
}

// The options dialog runs modally for the main window, while the results
// windows stay usable: a launch from one of them may close it or end the
// program under the dialog's feet.
TEST_F(LaunchTest, LaunchWhileTheOptionsDialogIsOpen) {
  for (int mode : {AfterLaunchNormal, AfterLaunchMinimize, AfterLaunchExit}) {
    SCOPED_TRACE("mode " + std::to_string(mode));
    // Only the Exit round needs a new start, since the Minimize round before it leaves the window
    // minimised and its results window closed.
    if (session.program.Main() == nullptr || window->IsMinimized()) {
      SetUp();
      ASSERT_FALSE(HasFailure());
    }
    AfterLaunchMode = mode;
    const std::size_t launchesBefore = session.recorder.Launches().size();
    const std::string path = EntryOf(Origin::ResultsWindow, 0);
    bool ran = false;
    // The action has to be registered before the Options button is clicked: that click runs the
    // modal dialog, and the action is carried out while the dialog is open.
    driver::WhenModal([&](platform::WindowObject& dialog) {
      ran = true;
      driver::DoubleClickListEntry(*results, ResultsListId, 0);
      // Under Exit the dialog has gone with its owner.
      if (mode != AfterLaunchExit) {
        driver::Click(dialog, OptionsOkId);
      }
    });
    driver::Click(*window, OptionsButtonId);
    driver::ProcessEvents();
    // Without this check the test could go on although the dialog never opened and nothing was
    // launched from under it.
    ASSERT_TRUE(ran);
    ASSERT_EQ(session.recorder.WaitForLaunches(launchesBefore + 1).size(), launchesBefore + 1);
    if (mode == AfterLaunchExit) {
      EXPECT_EQ(session.program.Main(), nullptr);
      EXPECT_TRUE(driver::TopLevelWindows().empty());
      const std::optional<std::string> ini = session.program.ReadSettings();
      ASSERT_TRUE(ini.has_value());
      EXPECT_EQ(ProgramFixture::IniValue(*ini, "RecentFinds", "1"), path);
    } else {
      ASSERT_EQ(session.program.Main(), window);
      EXPECT_EQ(driver::ListEntries(*window, RecentFindsId).front(), path);
      EXPECT_EQ(window->IsMinimized(), mode == AfterLaunchMinimize);
      // There is one results window at the start of each round, so Minimize leaves none and Normal
      // leaves that one.
      EXPECT_EQ(ResultsWindowCount(*window), mode == AfterLaunchMinimize ? 0 : 1);
    }
  }
}
