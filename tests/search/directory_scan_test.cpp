// The recursive scan: the order of discovery, the attribute rules of the two
// modes, the maximum of 256, and directories and files that cannot be
// entered or read, or that change while the scan runs.

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <set>
#include <string>
#include <vector>

#include "platform/core/disk/drives.h"
#include "platform/core/window/window_services.h"
#include "search/search_state.h"
#include "search/text_matching.h"
#include "tests/support/search_session.h"

namespace driver = platform::test_driver;
using namespace search_session;

namespace {

using Paths = std::vector<std::string>;

bool IsTxt(const std::string& name) {
  return name.size() > 4 && Upper(name.substr(name.size() - 4)) == ".TXT";
}
bool HasHit(const std::string& name) { return Upper(name).find("HIT") != std::string::npos; }

// A main window object of its own, never shown, that records what the scan
// asks of it and lets a test change the tree at those moments. It offers
// every .txt file, so no check box is involved.
class ObservedScan : public MainWindow {
 public:
  ObservedScan() : MainWindow(nullptr, "MAIN") {}

  void ScanDirectory(std::span<char> dir, std::string_view text) override {
    const std::string path(dir.data());
    events.push_back("scan " + path);
    const platform::Cursor shown = platform::SetCursor(platform::Cursor::IBeam);
    platform::SetCursor(shown);
    cursors.insert(shown);
    if (beforeScan) {
      beforeScan(path);
    }
    MainWindow::ScanDirectory(dir, text);
  }
  bool ExtensionWanted(std::string_view name) override {
    events.push_back("want " + std::string(name));
    return IsTxt(std::string(name));
  }
  bool ContentsMatch(std::string_view name, std::string_view text) override {
    events.push_back("open " + std::string(name));
    if (beforeOpen) {
      beforeOpen(std::string(name));
    }
    return MainWindow::ContentsMatch(name, text);
  }

  // Runs a search as the Find command does once the directory is current.
  Paths Search(Mode mode, std::string_view text, std::string_view dir) {
    for (auto& path : FoundFiles) {
      path.reset();
    }
    FoundCount = 0;
    events.clear();
    const std::string upper = Upper(text);
    BuildSkipTable(upper, static_cast<int>(upper.size()));
    if (mode == Mode::Names) {
      SearchNames(upper, dir);
    } else {
      SearchContents(upper, dir);
    }
    Paths found;
    for (int i = 0; i < FoundCount; ++i) {
      found.emplace_back(FoundFiles[i].get());
    }
    return found;
  }

  std::vector<std::string> events;
  std::set<platform::Cursor> cursors;  // The cursors shown while the scan ran.
  std::function<void(const std::string& dir)> beforeScan;
  std::function<void(const std::string& name)> beforeOpen;
};

Paths Sorted(Paths paths) {
  std::sort(paths.begin(), paths.end());
  return paths;
}

class DirectoryScanTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_NE(session.Start(), nullptr);
    window = session.window;
    session.Tick("TXT");
    BeepWhenFound = true;
  }

  Paths Entries(platform::WindowObject* results) {
    return results ? driver::ListEntries(*results, ResultsListId) : Paths{};
  }

  SearchSession session;
  MainWindow* window = nullptr;
};

}  // namespace

TEST_F(DirectoryScanTest, MatchesComeInDepthFirstListingOrder) {
  // Enough files at the top that the listing holds matches both before and
  // after the subdirectory's own entry, whatever order the file system keeps.
  session.tree.Write("Top/Sub/subhit1.txt", "");
  session.tree.Write("Top/Sub/Inner/innerhit.txt", "");
  session.tree.Write("Top/Sub/subhit2.txt", "");
  session.tree.Write("Top/Sub/miss.txt", "");
  auto subPosition = [&] {
    const Paths listing = HostListing(session.tree / "Top");
    return std::find(listing.begin(), listing.end(), "Sub") - listing.begin();
  };
  int files = 0;
  while (files < 4 || subPosition() < 2 ||
         subPosition() > static_cast<long>(HostListing(session.tree / "Top").size()) - 3) {
    ASSERT_LT(files, 200) << "the listing never placed Sub between two files";
    session.tree.Write("Top/hit" + std::to_string(files++) + ".txt", "");
    session.tree.Write("Top/miss" + std::to_string(files) + ".txt", "");
  }

  const FindOutcome found = session.Find("HIT", "D:\\Top", Mode::Names);
  Paths expected;
  ExpectedDiscovery(
      session.tree / "Top", "D:\\Top",
      [](const std::string& name) { return HasHit(name) && IsTxt(name); }, &expected);
  ASSERT_NE(found.results, nullptr);
  EXPECT_EQ(Entries(found.results), expected);

  // The subdirectory's matches form one run between matches of the top level.
  const Paths entries = Entries(found.results);
  auto inSub = [](const std::string& path) { return path.rfind("D:\\Top\\Sub\\", 0) == 0; };
  const auto first = std::find_if(entries.begin(), entries.end(), inSub);
  ASSERT_NE(first, entries.end());
  const auto last = std::find_if_not(first, entries.end(), inSub);
  EXPECT_EQ(last - first, 3);
  EXPECT_NE(first, entries.begin());
  EXPECT_NE(last, entries.end());
}

TEST_F(DirectoryScanTest, EachModeTakesTheEntriesItsAttributesAllow) {
  session.tree.Write("T/hit.txt", "HIT");
  session.tree.Write("T/.hithidden.txt", "HIT");
  session.tree.Write("T/hitro.txt", "HIT");
  chmod((session.tree / "T/hitro.txt").c_str(), 0444);
  session.tree.Write("T/hitdir.txt/inner.txt", "HIT");
  session.tree.Write("T/.hidden/inhidden.txt", "HIT");
  session.tree.Write("T/target/intarget.txt", "HIT");
  ASSERT_EQ(mkfifo((session.tree / "T/hitfifo.txt").c_str(), 0644), 0);
  ASSERT_EQ(symlink("hit.txt", (session.tree / "T/hitlink.txt").c_str()), 0);
  ASSERT_EQ(symlink("target", (session.tree / "T/hitdirlink.txt").c_str()), 0);
  ASSERT_EQ(symlink("nothing", (session.tree / "T/hitdangling.txt").c_str()), 0);
  ASSERT_EQ(symlink("..", (session.tree / "T/target/loop").c_str()), 0);
  ASSERT_EQ(symlink(".", (session.tree / "T/hitdir.txt/self.txt").c_str()), 0);

  struct Row {
    Mode mode;
    const char* text;
    Paths expected;
  };
  const std::vector<Row> rows = {
      // By name every entry but a directory is a candidate; directories,
      // hidden ones too, are walked, links to directories are not.
      {Mode::Names,
       "",
       {"D:\\T\\hit.txt", "D:\\T\\.hithidden.txt", "D:\\T\\hitro.txt",
        "D:\\T\\hitdir.txt\\inner.txt", "D:\\T\\hitdir.txt\\self.txt",
        "D:\\T\\.hidden\\inhidden.txt", "D:\\T\\target\\intarget.txt", "D:\\T\\hitfifo.txt",
        "D:\\T\\hitlink.txt", "D:\\T\\hitdirlink.txt", "D:\\T\\hitdangling.txt"}},
      // By contents FIFOs, devices and links to anything but a file are skipped.
      {Mode::Contents,
       "hit",
       {"D:\\T\\hit.txt", "D:\\T\\.hithidden.txt", "D:\\T\\hitro.txt",
        "D:\\T\\hitdir.txt\\inner.txt", "D:\\T\\.hidden\\inhidden.txt",
        "D:\\T\\target\\intarget.txt", "D:\\T\\hitlink.txt"}},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.mode == Mode::Names ? "by name" : "by contents");
    const FindOutcome found = session.Find(row.text, "D:\\T", row.mode);
    ASSERT_NE(found.results, nullptr);
    EXPECT_EQ(Sorted(Entries(found.results)), Sorted(row.expected));
    EXPECT_EQ(platform::CurrentDirectory(), "D:\\T");
  }

  // The contents search does not even try to open what it skips.
  ObservedScan scan;
  scan.Search(Mode::Contents, "hit", "");
  for (const char* skipped : {"hitfifo.txt", "hitdirlink.txt", "hitdangling.txt", "hitdir.txt"}) {
    EXPECT_EQ(std::count(scan.events.begin(), scan.events.end(), std::string("open ") + skipped), 0)
        << skipped;
  }
  EXPECT_EQ(std::count(scan.events.begin(), scan.events.end(), "open hit.txt"), 1);
}

TEST_F(DirectoryScanTest, AfterTheMaximumNothingIsTestedButTheWalkGoesOn) {
  // Each half holds more than the maximum, so whichever the listing gives
  // second is walked entirely after the table is full.
  for (const char* half : {"Full/X", "Full/Y"}) {
    for (int i = 0; i < 300; ++i) {
      session.tree.Write(std::string(half) + "/hit" + std::to_string(i) + ".txt", "hit");
    }
    session.tree.Write(std::string(half) + "/deep/hitdeep.txt", "hit");
  }
  ObservedScan scan;
  ASSERT_TRUE(platform::ChangeDirectory("D:\\Full"));
  const platform::Cursor before = platform::SetCursor(platform::Cursor::Arrow);

  for (Mode mode : {Mode::Names, Mode::Contents}) {
    SCOPED_TRACE(mode == Mode::Names ? "by name" : "by contents");
    const int beeps = driver::BeepCount();
    const Paths found = scan.Search(mode, "hit", "");
    ASSERT_EQ(found.size(), 256u);
    EXPECT_EQ(driver::BeepCount() - beeps, 256);

    // The last test of all is the one that filled the table; after it only
    // directories are entered.
    const auto lastTest =
        std::find_if(scan.events.rbegin(), scan.events.rend(),
                     [](const std::string& event) { return event.rfind("scan ", 0) != 0; });
    ASSERT_NE(lastTest, scan.events.rend());
    const std::string lastName = found.back().substr(found.back().rfind('\\') + 1);
    EXPECT_EQ(*lastTest, (mode == Mode::Contents ? "open " : "want ") + lastName);
    EXPECT_GE(lastTest - scan.events.rbegin(), 2);

    std::set<std::string> scanned;
    for (const std::string& event : scan.events) {
      if (event.rfind("scan ", 0) == 0) {
        scanned.insert(event.substr(5));
      }
    }
    EXPECT_EQ(scanned, (std::set<std::string>{"", "D:\\Full\\X", "D:\\Full\\X\\deep", "D:\\Full\\Y",
                                              "D:\\Full\\Y\\deep"}));
    EXPECT_EQ(platform::CurrentDirectory(), "D:\\Full");
    // The whole walk runs under the wait cursor, and the cursor comes back.
    EXPECT_EQ(scan.cursors, std::set<platform::Cursor>{platform::Cursor::Wait});
    EXPECT_EQ(platform::SetCursor(platform::Cursor::Arrow), platform::Cursor::Arrow);
  }
  platform::SetCursor(before);
}

TEST_F(DirectoryScanTest, ADirectoryThatCannotBeEnteredIsSkipped) {
  for (const char* name : {"a", "b", "c", "d", "e", "f"}) {
    session.tree.Write(std::string("S/") + name + "hit.txt", "");
    session.tree.Write(std::string("S/") + name + "/hit.txt", "");
  }
  struct Row {
    const char* label;
    std::function<void(const std::string& host)> change;
  };
  const std::vector<Row> rows = {
      {"removed", [](const std::string& host) { std::filesystem::remove_all(host); }},
      {"replaced by a file",
       [](const std::string& host) {
         std::filesystem::remove_all(host);
         std::ofstream(host) << "x";
       }},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.label);
    // The victim is the second subdirectory in listing order, so entries of
    // the parent come after it.
    Paths subdirectories;
    for (const std::string& name : HostListing(session.tree / "S")) {
      if (std::filesystem::is_directory(session.tree / ("S/" + name))) {
        subdirectories.push_back(name);
      }
    }
    ASSERT_GE(subdirectories.size(), 3u);
    const std::string victim = subdirectories[1];

    ObservedScan scan;
    scan.beforeScan = [&](const std::string& dir) {
      if (dir == "D:\\S\\" + victim) {
        row.change(session.tree / ("S/" + victim));
      }
    };
    ASSERT_TRUE(platform::ChangeDirectory("D:\\S"));
    const Paths found = scan.Search(Mode::Names, "hit", "");

    Paths expected;
    ExpectedDiscovery(session.tree / "S", "D:\\S", HasHit, &expected);
    EXPECT_EQ(found, expected);
    EXPECT_EQ(std::count(found.begin(), found.end(), "D:\\S\\" + victim + "\\hit.txt"), 0);
    EXPECT_EQ(platform::CurrentDirectory(), "D:\\S");

    // Restore the tree for the next row.
    std::filesystem::remove_all(session.tree / ("S/" + victim));
    session.tree.Write("S/" + victim + "/hit.txt", "");
  }
}

TEST_F(DirectoryScanTest, FilesThatVanishOrChangeBeforeTheyAreReadAreNoMatch) {
  for (int i = 0; i < 20; ++i) {
    session.tree.Write("V/v" + std::to_string(i) + ".txt", "hit");
  }
  ObservedScan scan;
  int seen = 0;
  // Every other file is taken away, emptied or swapped for a FIFO just before
  // it is opened.
  scan.beforeOpen = [&](const std::string& name) {
    const std::string host = session.tree / ("V/" + name);
    switch (seen++ % 4) {
      case 1:
        std::filesystem::remove(host);
        break;
      case 3:
        std::filesystem::remove(host);
        mkfifo(host.c_str(), 0644);
        break;
      case 2:
        std::ofstream(host, std::ios::trunc).flush();
        break;
      default:
        break;
    }
  };
  ASSERT_TRUE(platform::ChangeDirectory("D:\\V"));
  const Paths found = scan.Search(Mode::Contents, "hit", "");
  EXPECT_EQ(seen, 20);
  EXPECT_EQ(found.size(), 5u);
  for (const std::string& path : found) {
    const std::string name = path.substr(path.rfind('\\') + 1);
    struct stat status;
    ASSERT_EQ(stat((session.tree / ("V/" + name)).c_str(), &status), 0) << path;
    EXPECT_TRUE(S_ISREG(status.st_mode) && status.st_size == 3) << path;
  }
  EXPECT_EQ(platform::CurrentDirectory(), "D:\\V");
}

// Permission bits stop nothing for root, so this part runs the test program
// again as an unprivileged user, on a tree that user can reach.
TEST(UnreadableEntries, AreSkippedWithoutStoppingTheScan) {
  if (const char* tree = std::getenv("SEEKPAD_UNPRIVILEGED_TREE")) {
    SearchSession session;
    session.program.MapDrive('E', tree);
    ASSERT_NE(session.Start(), nullptr);
    ASSERT_TRUE(platform::ChangeDirectory("E:\\"));
    ObservedScan scan;
    const Paths byName = scan.Search(Mode::Names, "hit", "");
    const Paths byContents = scan.Search(Mode::Contents, "hit", "");
    // A file that cannot be read still has its name; a directory that cannot
    // be opened, or opened but not searched, gives nothing.
    EXPECT_EQ(Sorted(byName),
              Sorted({"E:\\hitclosed.txt", "E:\\hitopen.txt", "E:\\after\\hit.txt"}));
    EXPECT_EQ(Sorted(byContents), Sorted({"E:\\hitopen.txt", "E:\\after\\hit.txt"}));
    EXPECT_EQ(platform::CurrentDirectory(), "E:\\");
    return;
  }
  if (geteuid() != 0) {
    GTEST_SKIP() << "runs as root, to start itself as nobody";
  }
  if (system("setpriv --version >/dev/null 2>&1") != 0) {
    GTEST_SKIP() << "setpriv is missing";
  }

  TempDir root("seekpad-unprivileged");
  chmod(root.Path().c_str(), 0755);
  root.Write("hitopen.txt", "hit");
  root.Write("hitclosed.txt", "hit");
  chmod((root / "hitclosed.txt").c_str(), 0);
  root.Write("closed/hit.txt", "hit");
  chmod((root / "closed").c_str(), 0);
  root.Write("listonly/hitlisted.txt", "hit");
  root.Write("listonly/deeper/hit.txt", "hit");
  chmod((root / "listonly").c_str(), 0444);
  root.Write("after/hit.txt", "hit");

  char self[4096] = {};
  ASSERT_GT(readlink("/proc/self/exe", self, sizeof self - 1), 0);
  const std::string command = "SEEKPAD_UNPRIVILEGED_TREE='" + root.Path() +
                              "' setpriv --reuid=nobody --regid=nogroup --clear-groups '" + self +
                              "' --gtest_filter=UnreadableEntries.* 2>&1";
  FILE* child = popen(command.c_str(), "r");
  ASSERT_NE(child, nullptr);
  std::string output;
  char chunk[512];
  while (std::size_t count = fread(chunk, 1, sizeof chunk, child)) {
    output.append(chunk, count);
  }
  const int status = pclose(child);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << output;
  EXPECT_NE(output.find("[  PASSED  ] 1 test"), std::string::npos) << output;
}
