// Hostile trees through the real Find command: link loops, links into
// virtual file systems, FIFOs and sockets, names a shell would act on,
// invalid UTF-8, control characters, paths at and past 255 bytes, deep
// nesting, and files that change between the listing and the reading. Every
// search ends, every name that is delivered is found once and opens as
// itself, and the names survive the recent-files list, SEEKPAD.INI and a
// restart.

#include <gtest/gtest.h>
#include <poll.h>
#include <sys/inotify.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "platform/core/disk/drives.h"
#include "results/history.h"
#include "search/search_state.h"
#include "tests/support/directory_watch.h"
#include "tests/support/scoped_environment.h"
#include "tests/support/search_session.h"
#include "tests/support/test_helpers.h"
#include "tests/support/unprivileged.h"

namespace driver = platform::test_driver;
using namespace search_session;

namespace {

using Paths = std::vector<std::string>;
using Arguments = std::vector<std::string>;

// The associated program: each launch writes its arguments, each ended by a
// NUL, into a record file of its own, so the count and the exact bytes of
// the arguments can be checked.
class ArgumentRecorder {
 public:
  explicit ArgumentRecorder(std::string directory)
      : directory_(std::move(directory)), script_(directory_ + "/open.sh") {
    std::ofstream(script_) << "#!/bin/sh\n"
                           << "record=$(mktemp '" << directory_ << "/record.XXXXXX') || exit 1\n"
                           << "printf '%s\\0' \"$@\" > \"$record\"\n"
                           << "mv \"$record\" \"$record.done\"\n";
    chmod(script_.c_str(), 0755);
  }

  std::string Association(std::string_view extension) const {
    return std::string(extension) + "=" + script_ + " ^." + std::string(extension);
  }

  // The launches recorded since the last call, after waiting up to ten
  // seconds for `count` of them.
  std::vector<Arguments> Take(std::size_t count) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    std::vector<Arguments> launches = Unseen();
    while (launches.size() < count && std::chrono::steady_clock::now() < deadline) {
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
      std::vector<Arguments> more = Unseen();
      launches.insert(launches.end(), more.begin(), more.end());
    }
    return launches;
  }

  // Whatever was launched although nothing should have been, after giving
  // such a program the time to record itself (ending as soon as it has).
  std::vector<Arguments> Stray() {
    DirectoryWatch watch(directory_);
    std::vector<Arguments> launches;
    watch.WaitUntil(
        [&] {
          std::vector<Arguments> more = Unseen();
          launches.insert(launches.end(), more.begin(), more.end());
          return !launches.empty();
        },
        StrayProgramTime);
    return launches;
  }

 private:
  std::vector<Arguments> Unseen() {
    std::vector<Arguments> launches;
    for (const std::string& name : HostListing(directory_)) {
      if (!name.ends_with(".done") || !seen_.insert(name).second) {
        continue;
      }
      std::ifstream in(directory_ + "/" + name, std::ios::binary);
      const std::string bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
      Arguments arguments;
      for (std::size_t at = 0; at < bytes.size();) {
        const std::size_t end = bytes.find('\0', at);
        arguments.push_back(bytes.substr(at, end - at));
        at = end == std::string::npos ? bytes.size() : end + 1;
      }
      launches.push_back(std::move(arguments));
    }
    return launches;
  }

  std::string directory_;
  std::string script_;
  std::set<std::string> seen_;
};

enum class Kind { File, Empty, Fifo, Socket, Link };

// One entry of the hostile tree and what the program must make of it.
struct Entry {
  std::string path;  // Relative to drive D:'s root, '/' between names.
  Kind kind;
  std::string target;  // What a link points to.
  bool byName;         // Found by a name search for every .txt name.
  bool byContents;     // Found by a contents search for "hostile".
  // Launching it opens it as itself (nullptr), or fails with this text.
  const char* launchError = nullptr;
};

constexpr const char* NoAssociation = "31";
constexpr const char* InvalidPath = "Invalid path.";

std::string Repeat(std::string_view text, int times) {
  std::string result;
  for (int i = 0; i < times; ++i) {
    result += text;
  }
  return result;
}

std::vector<Entry> HostileEntries() {
  std::vector<Entry> entries;
  auto file = [&](std::string path, bool delivered = true) {
    entries.push_back({std::move(path), Kind::File, "", delivered, delivered});
  };
  // Names that a shell, an option parser, a format string or an INI reader
  // would take for something else, and bytes that are not UTF-8.
  for (const char* name :
       {"\"quoted\".txt", "it's.txt",      "$(touch PWNED).txt", "`touch PWNED`.txt",
        "-rf.txt",        "--help.txt",    " lead  inner .txt",  ";comment.txt",
        "[Options].txt",  "key=value.txt", "%s%n%x.txt",         "*?.txt",
        "a^.txt",         "&|<>!.txt",     "\xff\xfe.txt",       "caf\xe9.txt",
        "\xc3.txt",       "\xc0\xaf.txt",  "na\xc3\xafve.txt",   "\x7f.txt",
        "Twin.txt",       "twin.txt",      "UPPER.TXT",          "dots..txt"}) {
    file(std::string("names/") + name);
  }
  for (const char* directory : {"$(touch PWNED)", "-rf", "\xff dir", "`x`"}) {
    file(std::string("names/") + directory + "/inner.txt");
  }
  // Control characters keep a name, and everything under it, from being delivered.
  for (const char* name : {"new\nline.txt", "tab\there.txt", "esc\x1b[2J.txt", "cr\r.txt",
                           "bad\ndir/inside.txt", "bad\tdir/inside.txt"}) {
    file(std::string("names/") + name, false);
  }

  // Links to their own directory, to an ancestor, to the root, to each
  // other and to themselves; none is followed, a link to a file is the file.
  entries.push_back({"loops/self.txt", Kind::Link, ".", true, false, NoAssociation});
  entries.push_back({"loops/up.txt", Kind::Link, "..", true, false, NoAssociation});
  entries.push_back({"loops/root.txt", Kind::Link, "/", true, false, NoAssociation});
  entries.push_back({"loops/ping.txt", Kind::Link, "pong.txt", true, false, InvalidPath});
  entries.push_back({"loops/pong.txt", Kind::Link, "ping.txt", true, false, InvalidPath});
  entries.push_back({"loops/me.txt", Kind::Link, "me.txt", true, false, InvalidPath});
  entries.push_back({"loops/real/back", Kind::Link, "../..", false, false});
  file("loops/real/file.txt");
  entries.push_back({"loops/alias.txt", Kind::Link, "real/file.txt", true, true});

  // Links into virtual file systems: directories there are never entered,
  // and files there are never read (some never end).
  entries.push_back({"virtual/proc", Kind::Link, "/proc", false, false});
  entries.push_back({"virtual/sys", Kind::Link, "/sys", false, false});
  entries.push_back({"virtual/status.txt", Kind::Link, "/proc/self/status", true, false});
  entries.push_back({"virtual/pagemap.txt", Kind::Link, "/proc/self/pagemap", true, false});
  entries.push_back({"virtual/zero.txt", Kind::Link, "/dev/zero", true, false, NoAssociation});

  entries.push_back({"special/fifo.txt", Kind::Fifo, "", true, false, NoAssociation});
  entries.push_back({"special/socket.txt", Kind::Socket, "", true, false, NoAssociation});
  entries.push_back({"special/empty.txt", Kind::Empty, "", true, false});

  // "D:\long\" is 8 bytes: a name of 247 bytes makes a full path of 255.
  file("long/" + std::string(243, 'L') + ".txt");
  file("long/" + std::string(244, 'L') + ".txt", false);
  file("long/" + std::string(251, 'L') + ".txt", false);
  file("long/" + Repeat("\xc3\xa9", 121) + "x.txt");  // 247 bytes, 126 characters.
  file("long/" + Repeat("\xc3\xa9", 122) + ".txt", false);
  const std::string longDirectory = "long/" + std::string(240, 'D');
  file(longDirectory + "/a.txt");
  file(longDirectory + "/ab.txt");
  file(longDirectory + "/abc.txt", false);

  file("deep/" + Repeat("n/", 100) + "bottom.txt");
  // A backslash in a name would make its DOS path name other directories,
  // or leave the tree: such names are not delivered, their neighbours are.
  file("slash/back\\slash.txt", false);
  file("slash/back/slash.txt");
  file("slash/sub\\dir/in.txt", false);
  file("slash/sub/dir/other.txt");
  file("slash/..\\../escaped.txt", false);
  file("slash/..\\/escaped.txt", false);
  return entries;
}

void MakeEntry(const SearchSession::Tree& tree, const Entry& entry) {
  const std::string host = tree / entry.path;
  std::filesystem::create_directories(std::filesystem::path(host).parent_path());
  switch (entry.kind) {
    case Kind::File:
      tree.Write(entry.path, "a hostile tree");
      break;
    case Kind::Empty:
      tree.Write(entry.path, "");
      break;
    case Kind::Fifo:
      ASSERT_EQ(mkfifo(host.c_str(), 0644), 0) << host;
      break;
    case Kind::Socket: {
      sockaddr_un address{};
      address.sun_family = AF_UNIX;
      ASSERT_LT(host.size(), sizeof address.sun_path);
      std::memcpy(address.sun_path, host.c_str(), host.size() + 1);
      const int fd = socket(AF_UNIX, SOCK_STREAM, 0);
      ASSERT_GE(fd, 0);
      ASSERT_EQ(bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address), 0) << host;
      close(fd);
      break;
    }
    case Kind::Link:
      ASSERT_EQ(symlink(entry.target.c_str(), host.c_str()), 0) << host;
      break;
  }
}

std::string DosPathOf(std::string_view relative) {
  std::string dos = "D:\\";
  for (char c : relative) {
    dos += c == '/' ? '\\' : c;
  }
  return dos;
}

Paths Sorted(Paths paths) {
  std::sort(paths.begin(), paths.end());
  return paths;
}

// Any file named PWNED in a directory tree: the trace of a name that reached a shell.
Paths Traces(const std::string& root) {
  Paths traces;
  std::error_code error;
  for (auto it = std::filesystem::recursive_directory_iterator(
           root, std::filesystem::directory_options::skip_permission_denied, error);
       it != std::filesystem::recursive_directory_iterator(); it.increment(error)) {
    if (it->path().filename() == "PWNED") {
      traces.push_back(it->path().string());
    }
  }
  return traces;
}

class HostileTreeTest : public ::testing::Test {
 protected:
  void SetUp() override {
    for (const Entry& entry : entries) {
      SCOPED_TRACE(entry.path);
      MakeEntry(session.tree, entry);
    }
    ASSERT_NE(StartProgram(), nullptr);
  }

  MainWindow* StartProgram() {
    session.program.WriteWinIni("[Extensions]\n" + recorder.Association("txt") + "\n");
    session.program.MapDrive('D', session.tree.Path());
    MainWindow* window = session.program.Start();
    if (window == nullptr) {
      return nullptr;
    }
    session.window = window;
    driver::AnswerMessageBoxes();
    driver::TakeMessageBoxes();
    session.Tick("TXT");
    AfterLaunchMode = AfterLaunchNormal;
    return window;
  }

  Paths Expected(bool Entry::*found) const {
    Paths paths;
    for (const Entry& entry : entries) {
      if (entry.*found) {
        paths.push_back(DosPathOf(entry.path));
      }
    }
    return paths;
  }

  // The delivered entry behind a DOS path (an undelivered name with a
  // backslash may spell the same path).
  const Entry* EntryOf(const std::string& dos) const {
    for (const Entry& entry : entries) {
      if (entry.byName && DosPathOf(entry.path) == dos) {
        return &entry;
      }
    }
    return nullptr;
  }

  Watchdog watchdog{240};
  SearchSession session;
  ArgumentRecorder recorder{session.program.Root().MakeDirectory("opener")};
  const std::vector<Entry> entries = HostileEntries();
};

}  // namespace

TEST_F(HostileTreeTest, EverySearchEndsAndFindsEachDeliveredNameOnce) {
  struct Row {
    Mode mode;
    const char* text;
    bool Entry::*found;
  };
  for (const Row& row :
       {Row{Mode::Names, "", &Entry::byName}, Row{Mode::Contents, "hostile", &Entry::byContents}}) {
    SCOPED_TRACE(row.mode == Mode::Names ? "by name" : "by contents");
    const FindOutcome found = session.Find(row.text, "D:\\", row.mode);
    ASSERT_NE(found.results, nullptr);
    EXPECT_TRUE(found.boxes.empty());
    const Paths listed = driver::ListEntries(*found.results, ResultsListId);
    EXPECT_EQ(Sorted(listed), Sorted(Expected(row.found)));
    EXPECT_EQ(std::set<std::string>(listed.begin(), listed.end()).size(), listed.size());
    EXPECT_EQ(platform::CurrentDirectory(), "D:\\");
  }
  EXPECT_EQ(Traces(session.program.Root().Path()), Paths{});
}

TEST_F(HostileTreeTest, EachFoundNameOpensAsItselfAndSurvivesARestart) {
  const FindOutcome first = session.Find("", "D:\\", Mode::Names);
  ASSERT_NE(first.results, nullptr);
  const Paths found = driver::ListEntries(*first.results, ResultsListId);
  ASSERT_EQ(Sorted(found), Sorted(Expected(&Entry::byName)));

  // The files that open, in the order they are launched.
  Paths opened;
  platform::WindowObject* results = first.results;
  for (std::size_t i = 0; i < found.size(); ++i) {
    const Entry* entry = EntryOf(found[i]);
    ASSERT_NE(entry, nullptr) << found[i];
    SCOPED_TRACE(entry->path);
    driver::ClickListEntry(*results, ResultsListId, static_cast<int>(i));
    driver::Click(*results, LaunchButtonId);
    driver::ProcessEvents();
    const std::vector<platform::MessageBoxRecord> boxes = driver::TakeMessageBoxes();
    if (entry->launchError != nullptr) {
      ASSERT_EQ(boxes.size(), 1u);
      EXPECT_EQ(boxes[0].text, entry->launchError);
      continue;
    }
    EXPECT_TRUE(boxes.empty());
    EXPECT_EQ(recorder.Take(1), std::vector<Arguments>{{session.tree / entry->path}});
    EXPECT_EQ(driver::ListEntries(*session.window, RecentFindsId).front(), found[i]);
    opened.push_back(found[i]);

    // Every ten launches, and after the last, the recent files go through
    // SEEKPAD.INI and a restart, and open the same files from there.
    const bool lastToOpen =
        std::none_of(found.begin() + static_cast<long>(i) + 1, found.end(),
                     [&](const std::string& dos) { return EntryOf(dos)->launchError == nullptr; });
    if (opened.size() % MaxHistory != 0 && !lastToOpen) {
      continue;
    }
    const std::size_t batch = (opened.size() - 1) % MaxHistory + 1;
    const Paths launched(opened.end() - static_cast<long>(batch), opened.end());
    driver::Click(*session.window, 109);
    driver::ProcessEvents();
    ASSERT_EQ(session.program.Main(), nullptr);
    MainWindow* window = StartProgram();
    ASSERT_NE(window, nullptr);
    const Paths recent = driver::ListEntries(*window, RecentFindsId);
    ASSERT_GE(recent.size(), batch);
    EXPECT_EQ(Paths(recent.begin(), recent.begin() + static_cast<long>(batch)),
              Paths(launched.rbegin(), launched.rend()));
    // The oldest of the batch sits at index batch - 1; launching it brings it
    // to the top, and the next oldest takes its place.
    for (const std::string& dos : launched) {
      driver::DoubleClickListEntry(*window, RecentFindsId, static_cast<int>(batch) - 1);
      driver::ProcessEvents();
      EXPECT_EQ(recorder.Take(1), std::vector<Arguments>{{session.tree / EntryOf(dos)->path}})
          << dos;
    }
    EXPECT_TRUE(driver::TakeMessageBoxes().empty());
    const FindOutcome again = session.Find("", "D:\\", Mode::Names);
    ASSERT_NE(again.results, nullptr);
    ASSERT_EQ(driver::ListEntries(*again.results, ResultsListId), found);
    results = again.results;
  }
  EXPECT_EQ(recorder.Stray(), std::vector<Arguments>{});
  EXPECT_EQ(Traces(session.program.Root().Path()), Paths{});
  EXPECT_FALSE(std::filesystem::exists(std::filesystem::current_path() / "PWNED"));
}

namespace {

// A main window whose contents test first changes the file it is about to
// read, as another program may between the listing and the reading.
class TamperingWindow : public MainWindow {
 public:
  TamperingWindow() : MainWindow(nullptr, "MAIN") {}

  bool ContentsMatch(std::string_view name, std::string_view text) override {
    if (auto change = changes.find(std::string(name)); change != changes.end()) {
      change->second();
    }
    return MainWindow::ContentsMatch(name, text);
  }

  // The scan calls itself for each subdirectory it has just listed; a change
  // made here lands between the listing and the entering.
  void ScanDirectory(std::span<char> dir, std::string_view text) override {
    const std::string path(dir.data(), strnlen(dir.data(), dir.size()));
    if (auto change = directoryChanges.find(path); change != directoryChanges.end()) {
      change->second();
    }
    MainWindow::ScanDirectory(dir, text);
  }

  // By bare name: what happens to the file just before it is read.
  static inline std::map<std::string, std::function<void()>> changes;
  // By full DOS path: what happens to a directory just before it is entered.
  static inline std::map<std::string, std::function<void()>> directoryChanges;
};

class TamperingApplication : public SearchApplication {
 public:
  using SearchApplication::SearchApplication;
  void InitMainWindow() override {
    LoadExtensionKeys();
    auto* window = new TamperingWindow;
    SetMainWindow(window);
    TheMainWindow = window;
  }
};

// Starts the program on a session's tree (D:) with .txt files opened by a recorder.
template <typename ProgramApplication = SearchApplication>
MainWindow* StartOn(SearchSession& session, const ArgumentRecorder& recorder) {
  session.program.WriteWinIni("[Extensions]\n" + recorder.Association("txt") + "\n");
  session.program.MapDrive('D', session.tree.Path());
  session.window = session.program.Start<ProgramApplication>();
  if (session.window == nullptr) {
    return nullptr;
  }
  driver::AnswerMessageBoxes();
  driver::TakeMessageBoxes();
  session.Tick("TXT");
  AfterLaunchMode = AfterLaunchNormal;
  return session.window;
}

}  // namespace

TEST(ChangingTree, FilesChangedBetweenListingAndReadingAreReadAsTheyAreThen) {
  Watchdog watchdog(240);
  // Each change is made at the very moment the scan asks about the file,
  // which the look-ahead's workers may have answered already; this is the
  // sequential scan's exact account. The threaded scan's handling of files
  // that change under it is tested with the look-ahead.
  const ScopedEnvironment sequential("SEEKPAD_THREADS", "1");
  SearchSession session;
  ArgumentRecorder recorder(session.program.Root().MakeDirectory("opener"));
  const std::string directory = session.tree.MakeDirectory("changing");
  auto host = [&](const char* name) { return directory + "/" + name; };
  auto replaceByLink = [&](const char* name, const char* target) {
    std::filesystem::remove(host(name));
    ASSERT_EQ(symlink(target, host(name).c_str()), 0);
  };
  const std::map<std::string, std::function<void()>> changes = {
      {"vanished.txt", [&] { std::filesystem::remove(host("vanished.txt")); }},
      {"emptied.txt", [&] { std::filesystem::resize_file(host("emptied.txt"), 0); }},
      {"cut.txt", [&] { std::filesystem::resize_file(host("cut.txt"), 5); }},
      {"fifo.txt",
       [&] {
         std::filesystem::remove(host("fifo.txt"));
         ASSERT_EQ(mkfifo(host("fifo.txt").c_str(), 0644), 0);
       }},
      {"directory.txt",
       [&] {
         std::filesystem::remove(host("directory.txt"));
         std::filesystem::create_directory(host("directory.txt"));
       }},
      {"pagemap.txt", [&] { replaceByLink("pagemap.txt", "/proc/self/pagemap"); }},
      {"zero.txt", [&] { replaceByLink("zero.txt", "/dev/zero"); }},
      {"grown.txt", [&] { std::ofstream(host("grown.txt"), std::ios::app) << " hostile"; }},
  };
  for (const auto& [name, change] : changes) {
    session.tree.Write("changing/" + name, name == "grown.txt" ? "quiet" : "a hostile tree");
  }
  session.tree.Write("changing/kept.txt", "a hostile tree");
  TamperingWindow::changes = changes;
  ASSERT_NE(StartOn<TamperingApplication>(session, recorder), nullptr);

  const FindOutcome found = session.Find("hostile", "D:\\", Mode::Contents);
  TamperingWindow::changes.clear();
  ASSERT_NE(found.results, nullptr);
  EXPECT_TRUE(found.boxes.empty());
  EXPECT_EQ(Sorted(driver::ListEntries(*found.results, ResultsListId)),
            Sorted({"D:\\changing\\grown.txt", "D:\\changing\\kept.txt"}));
  EXPECT_EQ(platform::CurrentDirectory(), "D:\\");
}

// With workers the directory was listed and opened before the swap; the
// scan must find that the name no longer leads to it.
TEST(ChangingTree, ADirectorySwappedForALinkAfterTheListingIsNotEntered) {
  for (const char* threads : {"1", "4"}) {
    SCOPED_TRACE(std::string("SEEKPAD_THREADS=") + threads);
    const ScopedEnvironment environment("SEEKPAD_THREADS", threads);
    SearchSession session;
    ArgumentRecorder recorder(session.program.Root().MakeDirectory("opener"));
    session.tree.Write("walk/swapped/inside.txt", "");
    session.tree.Write("walk/kept/kept.txt", "");
    session.program.Root().Write("outside/secret.txt", "");
    const std::string outside = session.program.Root() / "outside";
    const std::string swapped = session.tree / "walk/swapped";
    // A worker's opening of the directory, awaited before the swap so that
    // the scan meets a directory listed ahead of it.
    const int watcher = inotify_init1(IN_CLOEXEC);
    ASSERT_GE(watcher, 0);
    ASSERT_GE(inotify_add_watch(watcher, swapped.c_str(), IN_OPEN), 0);
    TamperingWindow::directoryChanges = {{"D:\\walk\\swapped", [&] {
                                            pollfd opened{watcher, POLLIN, 0};
                                            if (std::string_view(threads) != "1") {
                                              EXPECT_EQ(poll(&opened, 1, 10000), 1);
                                            }
                                            std::filesystem::remove_all(swapped);
                                            ASSERT_EQ(symlink(outside.c_str(), swapped.c_str()), 0);
                                          }}};
    ASSERT_NE(StartOn<TamperingApplication>(session, recorder), nullptr);

    const FindOutcome found = session.Find("", "D:\\walk", Mode::Names);
    TamperingWindow::directoryChanges.clear();
    ASSERT_NE(found.results, nullptr);
    EXPECT_EQ(driver::ListEntries(*found.results, ResultsListId),
              Paths{"D:\\walk\\kept\\kept.txt"});
    EXPECT_EQ(platform::CurrentDirectory(), "D:\\walk");
    close(watcher);
  }
}

TEST(ChangingTree, AFileGoneSinceTheSearchIsNotOpenedAndChangesNothing) {
  SearchSession session;
  ArgumentRecorder recorder(session.program.Root().MakeDirectory("opener"));
  session.tree.Write("gone.txt", "");
  session.tree.Write("here.txt", "");
  ASSERT_NE(StartOn(session, recorder), nullptr);
  const FindOutcome found = session.Find("", "D:\\", Mode::Names);
  ASSERT_NE(found.results, nullptr);
  const Paths listed = driver::ListEntries(*found.results, ResultsListId);
  const auto gone = std::find(listed.begin(), listed.end(), "D:\\gone.txt");
  ASSERT_NE(gone, listed.end());

  std::filesystem::remove(session.tree / "gone.txt");
  driver::ClickListEntry(*found.results, ResultsListId, static_cast<int>(gone - listed.begin()));
  driver::Click(*found.results, LaunchButtonId);
  driver::ProcessEvents();
  const std::vector<platform::MessageBoxRecord> boxes = driver::TakeMessageBoxes();
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0].text, InvalidPath);
  EXPECT_EQ(driver::ListEntries(*session.window, RecentFindsId), Paths{});
  EXPECT_EQ(recorder.Stray(), std::vector<Arguments>{});
  EXPECT_TRUE(SearchSession::IsShown(found.results));
}

// As root, permission bits stop nothing: the test runs itself again as an
// unprivileged user, who builds the tree and runs the program.
TEST(LockedTree, UnreadableFilesAndDirectoriesArePassedOver) {
  if (std::getenv("SEEKPAD_LOCKED_TREE_CHILD") == nullptr) {
    if (geteuid() != 0) {
      // Already unprivileged: the body below runs here.
    } else {
      const std::optional<ChildRun> child =
          RerunAsNobody("LockedTree.*", "SEEKPAD_LOCKED_TREE_CHILD=1");
      if (!child) {
        GTEST_SKIP() << "cannot run as an unprivileged user (setpriv is missing)";
      }
      EXPECT_TRUE(child->passed) << child->output;
      return;
    }
  }
  Watchdog watchdog(240);
  SearchSession session;
  ArgumentRecorder recorder(session.program.Root().MakeDirectory("opener"));
  session.tree.Write("locked/open.txt", "a hostile tree");
  session.tree.Write("locked/closed.txt", "a hostile tree");
  session.tree.Write("locked/closeddir/inner.txt", "a hostile tree");
  session.tree.Write("locked/listonly/inner.txt", "a hostile tree");
  session.tree.Write("locked/enteronly/inner.txt", "a hostile tree");
  session.tree.Write("locked/after/last.txt", "a hostile tree");
  chmod((session.tree / "locked/closed.txt").c_str(), 0);
  chmod((session.tree / "locked/closeddir").c_str(), 0);
  chmod((session.tree / "locked/listonly").c_str(), 0444);
  chmod((session.tree / "locked/enteronly").c_str(), 0111);
  ASSERT_NE(StartOn(session, recorder), nullptr);

  struct Row {
    Mode mode;
    const char* text;
    Paths expected;
  };
  const std::vector<Row> rows = {
      {Mode::Names,
       "",
       {"D:\\locked\\open.txt", "D:\\locked\\closed.txt", "D:\\locked\\after\\last.txt"}},
      {Mode::Contents, "hostile", {"D:\\locked\\open.txt", "D:\\locked\\after\\last.txt"}},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.mode == Mode::Names ? "by name" : "by contents");
    const FindOutcome found = session.Find(row.text, "D:\\locked", row.mode);
    ASSERT_NE(found.results, nullptr);
    EXPECT_TRUE(found.boxes.empty());
    EXPECT_EQ(Sorted(driver::ListEntries(*found.results, ResultsListId)), Sorted(row.expected));
    EXPECT_EQ(platform::CurrentDirectory(), "D:\\locked");
  }

  // A file that cannot be read is refused by the shell, and opens nothing.
  const FindOutcome found = session.Find("closed", "D:\\locked", Mode::Names);
  ASSERT_NE(found.results, nullptr);
  driver::Click(*found.results, LaunchButtonId);
  driver::ProcessEvents();
  const std::vector<platform::MessageBoxRecord> boxes = driver::TakeMessageBoxes();
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0].text, "5");
  EXPECT_EQ(recorder.Stray(), std::vector<Arguments>{});
}

// A start directory with a hostile name is recorded upper-cased in the
// directory history; after SEEKPAD.INI and a restart the record still names
// that directory.
TEST_F(HostileTreeTest, HostileStartDirectoriesSurviveTheHistoryAndARestart) {
  const Paths directories = {"names/$(touch PWNED)",
                             "names/-rf",
                             "names/\xff dir",
                             "names/`x`",
                             "long/" + std::string(240, 'D'),
                             "deep/" + Repeat("n/", 99) + "n"};
  for (const std::string& directory : directories) {
    SCOPED_TRACE(directory);
    Paths expected;
    for (const Entry& entry : entries) {
      if (entry.byName && entry.path.rfind(directory + "/", 0) == 0) {
        expected.push_back(DosPathOf(entry.path));
      }
    }
    ASSERT_FALSE(expected.empty());
    const FindOutcome typed = session.Find("", DosPathOf(directory), Mode::Names);
    ASSERT_NE(typed.results, nullptr);
    EXPECT_EQ(Sorted(driver::ListEntries(*typed.results, ResultsListId)), Sorted(expected));
    const std::string recorded = Upper(DosPathOf(directory));
    EXPECT_EQ(driver::ListEntries(*session.window, DirectoryComboId).front(), recorded);

    driver::Click(*session.window, 109);
    driver::ProcessEvents();
    MainWindow* window = StartProgram();
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(driver::ControlText(*window, DirectoryComboId), recorded);
    window->SearchTextEdit->SetText("");
    const FindOutcome again = session.ClickFind();
    ASSERT_NE(again.results, nullptr);
    EXPECT_EQ(Sorted(driver::ListEntries(*again.results, ResultsListId)), Sorted(expected));
  }
  EXPECT_EQ(Traces(session.program.Root().Path()), Paths{});
}
