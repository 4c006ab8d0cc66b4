// The Find command end to end: the main window's controls, the directory
// check and history, the scan, and the results window or the message.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/core/disk/drives.h"
#include "platform/core/window/windows_constants.h"
#include "results/results_dialog.h"
#include "search/search_state.h"
#include "tests/support/search_session.h"

namespace driver = platform::test_driver;
using namespace search_session;

namespace {

using Paths = std::vector<std::string>;

// The name is upper-cased before the test, so "Hit2.TXT" and "subhit.txt" both count. This mirrors
// a name search for "hit" without regard to case.
bool HasHit(const std::string& name) { return Upper(name).find("HIT") != std::string::npos; }
// The length test comes first because size() - 4 is unsigned: for a three-letter name it would
// wrap to a huge offset and substr would throw. A file named just ".txt" has length 4 and is not
// counted.
bool IsTxt(const std::string& name) {
  return name.size() > 4 && Upper(name.substr(name.size() - 4)) == ".TXT";
}

// Each test gets a fresh session and tree, but FoundCount, BeepWhenFound and the driver's beep
// counter live outside the fixture, so beeps are compared as differences.
class FindCommandTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The names and contents are chosen so that the two modes give different answers. Searching
    // for "hit" by name under Docs gives hit1.txt, Hit2.TXT, subhit.txt and deephit.txt. By
    // contents from the root, Hit2.TXT drops out while other.txt and top.txt come in. Adding a
    // file here can change the counts of 4 and 5 that the tests assert.
    session.tree.Write("Docs/hit1.txt", "one hit here");
    session.tree.Write("Docs/Hit2.TXT", "nothing");
    session.tree.Write("Docs/other.txt", "a HIT inside");
    session.tree.Write("Docs/hit3.doc", "hit, but not ticked");
    session.tree.Write("Docs/Sub/subhit.txt", "hit");
    session.tree.Write("Docs/Sub/Deep/deephit.txt", "and hit");
    session.tree.Write("Docs/Sub/Deep/plain.txt", "and nothing");
    session.tree.Write("top.txt", "hit at the top");
    // A fatal failure here keeps the test body from running, so the tests can use window without
    // checking it.
    ASSERT_NE(session.Start(), nullptr);
    window = session.window;
    session.Tick("TXT");
    BeepWhenFound = true;
  }

  // Builds the expected list by walking the host directory itself instead of spelling out paths,
  // because the order of discovery depends on how the file system lists entries. Both directory
  // arguments must name the same place, as "Docs" and "D:\\Docs" do: the first is walked, the
  // second is the prefix of the resulting paths.
  Paths Expected(const std::string& hostRelative, const std::string& dos,
                 const std::function<bool(const std::string&)>& wanted) {
    Paths paths;
    ExpectedDiscovery(session.tree / hostRelative, dos, wanted, &paths);
    return paths;
  }

  // Without a results window this gives an empty list, so a comparison fails with a readable
  // difference instead of dereferencing null.
  Paths Entries(platform::WindowObject* results) {
    return results ? driver::ListEntries(*results, ResultsListId) : Paths{};
  }

  SearchSession session;
  MainWindow* window = nullptr;
};

}  // namespace

TEST_F(FindCommandTest, NameSearchListsTheMatchesAndRecordsTheDirectory) {
  const int beeps = driver::BeepCount();
  // Both boxes are emptied first so that they hold just the typed keys.
  window->SearchTextEdit->SetText("");
  driver::Type(*window, SearchTextId, "hit");
  window->DirectoryCombo->SetText("");
  driver::Type(*window, DirectoryComboId, "d:\\docs");
  driver::Click(*window, FileNameRadioId);
  const FindOutcome found = session.ClickFind();

  const Paths expected = Expected(
      "Docs", "D:\\Docs", [](const std::string& name) { return HasHit(name) && IsTxt(name); });
  // Pins the helper's own answer, so that a wrong walk cannot agree with an equally wrong search.
  ASSERT_EQ(expected.size(), 4u);
  ASSERT_NE(found.results, nullptr);
  EXPECT_TRUE(found.boxes.empty());
  EXPECT_EQ(Entries(found.results), expected);
  EXPECT_EQ(driver::Caption(*found.results), "4 Files Found");
  EXPECT_EQ(driver::SelectedIndex(*found.results, ResultsListId), 0);
  EXPECT_TRUE(found.results->IsVisible());
  EXPECT_EQ(static_cast<platform::WindowObject*>(window->LatestResults), found.results);
  EXPECT_EQ(driver::BeepCount() - beeps, 4);

  // The typed text keeps its case; the directory goes on top upper-cased.
  EXPECT_EQ(driver::ControlText(*window, SearchTextId), "hit");
  EXPECT_EQ(driver::ListEntries(*window, DirectoryComboId).front(), "D:\\DOCS");
  EXPECT_EQ(driver::ControlText(*window, DirectoryComboId), "D:\\DOCS");
  // The scan ends where it started.
  EXPECT_EQ(platform::CurrentDirectory(), "D:\\Docs");
  EXPECT_EQ(FoundCount, 4);
}

TEST_F(FindCommandTest, ContentsSearchListsTheFilesHoldingTheText) {
  const FindOutcome found = session.Find("HiT", "D:\\", Mode::Contents);
  // The filter judges by name alone, which works because Hit2.TXT and plain.txt are the only .txt
  // files in the tree without the text. Another such file would have to be excluded here too.
  const Paths expected = Expected("", "D:\\", [&](const std::string& name) {
    return IsTxt(name) && name != "Hit2.TXT" && name != "plain.txt";
  });
  ASSERT_EQ(expected.size(), 5u);
  ASSERT_NE(found.results, nullptr);
  EXPECT_EQ(Entries(found.results), expected);
  EXPECT_EQ(driver::Caption(*found.results), "5 Files Found");
  EXPECT_EQ(platform::CurrentDirectory(), "D:\\");
}

TEST_F(FindCommandTest, CaptionGivesTheCountUpToTheMaximum) {
  struct Row {
    int files;
    const char* caption;
  };
  // The rows sit on the edges of the wording: singular at 1, plural from 2, and "(Max)" as soon as
  // the table is full. Exactly 256 files therefore read the same as 300, although nothing was left
  // out.
  const std::vector<Row> rows = {
      {1, "1 File Found"},
      {2, "2 Files Found"},
      {255, "255 Files Found"},
      {256, "256 (Max) Files Found"},
      {300, "256 (Max) Files Found"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.caption);
    // Each row searches a directory of its own, such as "Many255", so files from earlier rows do
    // not add to its count.
    const std::string directory = "Many" + std::to_string(row.files);
    for (int i = 0; i < row.files; ++i) {
      session.tree.Write(directory + "/m" + std::to_string(i) + ".txt", "");
    }
    const FindOutcome found = session.Find("M", "D:\\" + directory, Mode::Names);
    ASSERT_NE(found.results, nullptr);
    EXPECT_EQ(driver::Caption(*found.results), row.caption);
    const Paths entries = Entries(found.results);
    EXPECT_EQ(entries.size(), static_cast<std::size_t>(std::min(row.files, MaxFound)));
    // The first 256 in the order of discovery.
    Paths expected = Expected(directory, "D:\\" + directory, IsTxt);
    // For 300 files this cuts the expectation to the maximum; for smaller rows the size stays as
    // it is.
    expected.resize(std::min<std::size_t>(expected.size(), MaxFound));
    EXPECT_EQ(entries, expected);
  }
}

TEST_F(FindCommandTest, InvalidDirectoryShowsTheErrorAndChangesNothing) {
  // A successful search sets the baseline that each failure below must leave alone: the history,
  // the open windows, four table entries and D:\Docs as the current directory.
  const FindOutcome first = session.Find("hit", "D:\\Docs", Mode::Names);
  ASSERT_NE(first.results, nullptr);
  const Paths history = driver::ListEntries(*window, DirectoryComboId);
  const Paths listed = Entries(first.results);
  const std::vector<platform::WindowObject*> windows = driver::TopLevelWindows();
  const int beeps = driver::BeepCount();

  // The failures differ in kind: a drive that is not there, a missing directory, a path that names
  // a file, a path whose first part exists, and a relative name.
  for (const char* directory :
       {"Q:\\", "Q:", "D:\\Nowhere", "d:\\docs\\hit1.txt", "D:\\Docs\\Sub\\..\\Gone", "Nowhere"}) {
    SCOPED_TRACE(directory);
    const FindOutcome found = session.Find("hit", directory, Mode::Names);
    EXPECT_EQ(found.results, nullptr);
    ASSERT_EQ(found.boxes.size(), 1u);
    EXPECT_EQ(found.boxes[0].text, "Invalid disk drive or directory.");
    EXPECT_EQ(found.boxes[0].caption, "Seekpad Error");
    EXPECT_EQ(found.boxes[0].ownerCaption, "Seekpad");
    EXPECT_EQ(driver::ListEntries(*window, DirectoryComboId), history);
    EXPECT_EQ(driver::ControlText(*window, DirectoryComboId), directory);
    EXPECT_EQ(driver::TopLevelWindows(), windows);
    EXPECT_EQ(Entries(first.results), listed);
    EXPECT_EQ(platform::CurrentDirectory(), "D:\\Docs");
  }
  EXPECT_EQ(driver::BeepCount(), beeps);
  EXPECT_EQ(FoundCount, 4);  // The table still holds the last search.
}

// The drive a failed path names is selected before its directory fails, so
// an empty directory text then searches that drive's current directory.
TEST_F(FindCommandTest, AFailedCheckOnAnotherDriveLeavesThatDriveCurrent) {
  session.program.Root().Write("c/hitc.txt", "on drive C");
  // Makes drive D current, so that ending up on C below can only come from the failed check.
  ASSERT_NE(session.Find("hit", "D:\\Docs", Mode::Names).results, nullptr);
  const FindOutcome failed = session.Find("hit", "C:\\Nowhere", Mode::Names);
  ASSERT_EQ(failed.boxes.size(), 1u);
  EXPECT_EQ(failed.boxes[0].text, "Invalid disk drive or directory.");
  EXPECT_EQ(platform::CurrentDirectory(), "C:\\");
  const FindOutcome found = session.Find("hit", "", Mode::Names);
  EXPECT_EQ(Entries(found.results), Paths{"C:\\hitc.txt"});
}

TEST_F(FindCommandTest, NothingFoundShowsTheMessageOfTheMode) {
  struct Row {
    const char* label;
    int nameCheck;
    int contentsCheck;
    const char* text;
  };
  const std::vector<Row> rows = {
      {"by name", 1, 0, "No filenames matching the given text were found."},
      {"by contents", 0, 1, "No files containing the given text were found."},
      {"neither mode checked: no scan", 0, 0, "No files containing the given text were found."},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.label);
    // With neither mode checked the text is "hit", which would match in either mode, so a count of
    // 0 shows that no scan ran.
    window->SearchTextEdit->SetText(row.nameCheck || row.contentsCheck ? "no such text" : "hit");
    window->DirectoryCombo->SetText("D:\\Docs");
    // The checks are set directly rather than by clicking, which allows the state where neither
    // button is checked.
    window->FileNameRadio->SetCheck(row.nameCheck);
    window->FileContentsRadio->SetCheck(row.contentsCheck);
    const FindOutcome found = session.ClickFind();
    EXPECT_EQ(found.results, nullptr);
    ASSERT_EQ(found.boxes.size(), 1u);
    EXPECT_EQ(found.boxes[0].text, row.text);
    EXPECT_EQ(found.boxes[0].caption, "0 Files Found");
    EXPECT_EQ(found.boxes[0].ownerCaption, "Seekpad");
    EXPECT_EQ(FoundCount, 0);
    // The directory passed the check, so it is recorded all the same.
    EXPECT_EQ(driver::ListEntries(*window, DirectoryComboId).front(), "D:\\DOCS");
  }
}

// A directory text relative to the current one names the directory the
// check makes current; the scan starts there and applies nothing again.
TEST_F(FindCommandTest, RelativeAndEmptyDirectoriesStartWhereTheCheckLeftOff) {
  // Gives a repeated change into "Sub" somewhere to go. If the scan applied the typed text again,
  // it would land in Docs\Sub\Sub and list hittwice.txt alone, missing subhit.txt and deephit.txt.
  session.tree.Write("Docs/Sub/Sub/hittwice.txt", "in a directory named twice");
  struct Row {
    const char* current;  // Made current before the Find.
    const char* typed;
    const char* recorded;
    const char* scanned;  // Relative to the tree.
    const char* dos;
  };
  // The history keeps the typed text upper-cased, not the directory it resolves to: ".." is
  // recorded as "..", while the scan runs in D:\Docs\Sub.
  const std::vector<Row> rows = {
      {"D:\\Docs", "Sub", "SUB", "Docs/Sub", "D:\\Docs\\Sub"},
      {"D:\\Docs\\Sub\\Deep", "..", "..", "Docs/Sub", "D:\\Docs\\Sub"},
      {"D:\\Docs\\Sub", "", "", "Docs/Sub", "D:\\Docs\\Sub"},
      {"D:\\Docs\\Sub\\Deep", "D:", "D:", "Docs/Sub/Deep", "D:\\Docs\\Sub\\Deep"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(std::string("'") + row.typed + "' in " + row.current);
    ASSERT_TRUE(platform::ChangeDirectory(row.current));
    // The drive alone keeps its current directory also when another drive is current.
    if (std::string_view(row.typed) == "D:") {
      // Without this step D:\Docs\Sub\Deep would already be current, and the row would pass even
      // if "D:" had no effect.
      ASSERT_TRUE(platform::ChangeDirectory("C:\\"));
    }
    const FindOutcome found = session.Find("hit", row.typed, Mode::Names);
    const Paths expected = Expected(
        row.scanned, row.dos, [](const std::string& name) { return HasHit(name) && IsTxt(name); });
    // Guards the row itself: an empty expectation would mean that it names a directory without
    // matches.
    ASSERT_FALSE(expected.empty());
    ASSERT_NE(found.results, nullptr);
    EXPECT_EQ(Entries(found.results), expected);
    EXPECT_EQ(driver::ListEntries(*window, DirectoryComboId).front(), row.recorded);
    EXPECT_EQ(platform::CurrentDirectory(), row.dos);
  }
}
