// The Find command with the look-ahead's workers against the sequential scan
// (SEEKPAD_THREADS=1), the reference: on seeded random trees full of
// hostile entries both show the same results window, sound the same beeps
// and leave the same history and current directory, and both find what the
// tree holds. Also what the workers may not do: open a file the scan would
// never open, hold descriptors without bound, or report a file that a tree
// changing under them never held.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sched.h>
#include <sys/inotify.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <random>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "platform/core/disk/drives.h"
#include "platform/core/lookahead/look_ahead.h"
#include "search/search_state.h"
#include "tests/support/scoped_environment.h"
#include "tests/support/search_session.h"
#include "tests/support/test_helpers.h"
#include "tests/support/unprivileged.h"

namespace driver = platform::test_driver;
using namespace search_session;

namespace {

using Paths = std::vector<std::string>;

constexpr const char* Needle = "zebraQuartz";

// Everything a user sees of one Find.
struct Observed {
  std::string caption;
  Paths entries;
  std::vector<std::string> boxes;
  int beeps = 0;
  Paths history;
  std::string current;
  bool operator==(const Observed&) const = default;
};

std::string Describe(const Observed& observed) {
  std::string text = "caption '" + observed.caption + "', " +
                     std::to_string(observed.entries.size()) + " entries, " +
                     std::to_string(observed.beeps) + " beeps, current " + observed.current;
  for (const std::string& box : observed.boxes) {
    text += ", box '" + box + "'";
  }
  return text;
}

void PrintTo(const Observed& observed, std::ostream* out) { *out << Describe(observed); }

Observed FindWith(SearchSession& session, int threads, std::string_view text,
                  std::string_view directory, Mode mode) {
  const ScopedEnvironment environment("SEEKPAD_THREADS", std::to_string(threads));
  const int beeps = driver::BeepCount();
  const FindOutcome found = session.Find(text, directory, mode);
  Observed observed;
  observed.beeps = driver::BeepCount() - beeps;
  for (const platform::MessageBoxRecord& box : found.boxes) {
    observed.boxes.push_back(box.caption + ": " + box.text);
  }
  if (found.results != nullptr) {
    observed.caption = driver::Caption(*found.results);
    observed.entries = driver::ListEntries(*found.results, ResultsListId);
    driver::Click(*found.results, ResultsCancelId);
    driver::ProcessEvents();
  }
  observed.history = driver::ListEntries(*session.window, DirectoryComboId);
  observed.current = platform::CurrentDirectory();
  return observed;
}

std::string Caption(std::size_t count) {
  if (count == 1) {
    return "1 File Found";
  }
  if (count == static_cast<std::size_t>(MaxFound)) {
    return "256 (Max) Files Found";
  }
  return std::to_string(count) + " Files Found";
}

bool IsTxt(const std::string& name) {
  const std::size_t dot = name.rfind('.');
  return dot != std::string::npos && dot != 0 && Upper(name.substr(dot + 1)) == "TXT";
}

std::string ReadAll(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// What a scan must find, worked out from the host's own view of the tree:
// depth first in listing order, links to regular files taken as files,
// links to directories and every other kind neither descended into nor
// read, whatever this user cannot list or read passed over.
void Expected(const std::string& host, const std::string& dos, Mode mode, const std::string& text,
              Paths* paths) {
  for (const std::string& name : HostListing(host)) {
    const std::string hostPath = host + "/" + name;
    const std::string dosPath = dos + (dos.back() == '\\' ? "" : "\\") + name;
    struct stat own;
    if (lstat(hostPath.c_str(), &own) != 0) {
      continue;
    }
    const bool isDirectory = S_ISDIR(own.st_mode);
    if (!isDirectory && IsTxt(name)) {
      if (mode == Mode::Names) {
        if (Upper(name).find(Upper(text)) != std::string::npos) {
          paths->push_back(dosPath);
        }
      } else {
        struct stat target;
        if (stat(hostPath.c_str(), &target) == 0 && S_ISREG(target.st_mode) &&
            access(hostPath.c_str(), R_OK) == 0 &&
            Upper(ReadAll(hostPath)).find(Upper(text)) != std::string::npos) {
          paths->push_back(dosPath);
        }
      }
    }
    if (isDirectory) {
      Expected(hostPath, dosPath, mode, text, paths);
    }
  }
}

// A seeded random tree: hidden files and directories, links to files, to
// directories and to nothing, FIFOs, empty and large files, and the needle
// at and across the boundaries of the reading (1024-byte blocks, searches
// of four blocks, 64 KiB chunks), or almost there.
class RandomTree {
 public:
  RandomTree(const SearchSession::Tree& tree, unsigned seed) : tree_(tree), random_(seed) {}

  void Make(const std::string& relative, int depth) {
    const std::string directory = tree_.MakeDirectory(relative);
    const int files = Below(9);
    for (int i = 0; i < files; ++i) {
      MakeFile(relative, directory);
    }
    if (depth < 3) {
      const int subdirectories = Below(depth == 0 ? 5 : 4);
      for (int i = 0; i < subdirectories; ++i) {
        Make(relative + "/" + Name("d"), depth + 1);
      }
    }
  }

  // A directory of many small hits, more than one results window holds.
  void MakeManyHits(const std::string& relative, int count) {
    for (int i = 0; i < count; ++i) {
      tree_.Write(relative + "/m" + std::to_string(i) + ".txt", std::string("x ") + Needle);
    }
  }

 private:
  int Below(int n) { return static_cast<int>(random_() % static_cast<unsigned>(n)); }

  std::string Name(const char* prefix) {
    static const char* const letters = "abcdeABCDE";
    std::string name = Below(6) == 0 ? "." : "";
    name += prefix;
    for (int i = 0, n = 1 + Below(5); i < n; ++i) {
      name += letters[Below(10)];
    }
    return name + std::to_string(serial_++);
  }

  std::string Extension() {
    static const char* const extensions[] = {".txt", ".TXT", ".txt", ".doc", ".dat", ""};
    return extensions[Below(6)];
  }

  // Contents of `size` bytes with the needle starting at `at`, or none.
  static std::string With(std::size_t size, std::optional<std::size_t> at, std::string_view text) {
    std::string contents(size, '.');
    if (at && *at + text.size() <= size) {
      contents.replace(*at, text.size(), text);
    }
    return contents;
  }

  void MakeFile(const std::string& relative, const std::string& directory) {
    const std::string name = Name("f") + Extension();
    const std::string path = directory + "/" + name;
    const std::string needle = Below(2) == 0 ? std::string(Needle) : Upper(Needle);
    static const std::size_t boundaries[] = {1024, 2048, 4096, 8192, 65536, 131072};
    switch (Below(10)) {
      case 0:
        tree_.Write(relative + "/" + name, "");
        break;
      case 1:  // Large, the needle near its end or nowhere.
        tree_.Write(
            relative + "/" + name,
            With(200000 + Below(3000),
                 Below(2) == 0 ? std::optional<std::size_t>(199990) : std::nullopt, needle));
        break;
      case 2:
      case 3: {  // Across a boundary of the reading, or ending or starting at it.
        const std::size_t boundary = boundaries[Below(6)];
        const std::size_t at = boundary - static_cast<std::size_t>(Below(13));
        tree_.Write(relative + "/" + name, With(boundary + 2000, at, needle));
        break;
      }
      case 4: {  // All but the last byte of the needle across a boundary.
        const std::size_t boundary = boundaries[Below(6)];
        tree_.Write(relative + "/" + name,
                    With(boundary + 500, boundary - 5, needle.substr(0, needle.size() - 1)));
        break;
      }
      case 5:
        if (!made_.empty()) {
          const std::string target =
              made_[static_cast<std::size_t>(Below(static_cast<int>(made_.size())))];
          const int kind = Below(3);
          const std::string to = kind == 0 ? target : kind == 1 ? directory : directory + "/gone";
          EXPECT_EQ(symlink(to.c_str(), path.c_str()), 0);
          return;
        }
        [[fallthrough]];
      case 6:
        EXPECT_EQ(mkfifo(path.c_str(), 0644), 0);
        return;
      default:
        tree_.Write(
            relative + "/" + name,
            With(100 + Below(3000),
                 Below(2) == 0 ? std::optional<std::size_t>(Below(80)) : std::nullopt, needle));
        break;
    }
    made_.push_back(path);
  }

  const SearchSession::Tree& tree_;
  std::mt19937 random_;
  int serial_ = 0;
  std::vector<std::string> made_;
};

// Runs the test's body as an unprivileged user when the test runs as root,
// so that the unreadable parts of a tree are unreadable. True: the body
// runs here; false: it ran in a child, whose outcome is already checked.
bool RunsHere(const char* filter, const char* marker) {
  if (std::getenv(marker) != nullptr || geteuid() != 0) {
    return true;
  }
  const std::optional<ChildRun> child = RerunAsNobody(filter, std::string(marker) + "=1");
  if (!child) {
    ADD_FAILURE() << "cannot run as an unprivileged user (setpriv is missing)";
    return false;
  }
  EXPECT_TRUE(child->passed) << child->output;
  return false;
}

// Runs this test program again with `assignment` ("NAME=value") in its
// environment, limited to the tests `filter` names, as "nobody" when this
// runs as root (a process limit binds only an ordinary user). A process of
// its own: a forked child would share the window system's state.
ChildRun RunChild(const std::string& filter, const std::string& assignment) {
  return RunTestInChild(filter, assignment, AsNobodyPrefix().value_or(""));
}

// The entries of a directory of /proc/self ("fd", "task").
int CountIn(const char* directory) {
  int entries = 0;
  std::error_code error;
  for (auto it = std::filesystem::directory_iterator(directory, error);
       !error && it != std::filesystem::directory_iterator(); it.increment(error)) {
    ++entries;
  }
  return entries;
}

// The kilobytes of address space the process has mapped now.
long MappedKilobytes() {
  std::ifstream status("/proc/self/status");
  std::string line;
  while (std::getline(status, line)) {
    if (line.starts_with("VmSize:")) {
      return std::stol(line.substr(7));
    }
  }
  return 0;
}

}  // namespace

TEST(ParallelFind, ShowsWhatTheSequentialScanShowsOnRandomHostileTrees) {
  if (!RunsHere("ParallelFind.ShowsWhatTheSequentialScanShowsOnRandomHostileTrees",
                "SEEKPAD_PARALLEL_CHILD")) {
    return;
  }
  Watchdog watchdog(240);
  for (const unsigned seed : {1u, 2u, 3u}) {
    SCOPED_TRACE("seed " + std::to_string(seed));
    SearchSession session;
    RandomTree tree(session.tree, seed);
    tree.Make("r", 0);
    if (seed == 2) {
      tree.MakeManyHits("r/many", 300);
    }
    // Parts this user may not read: a directory closed to everyone, one
    // that can be listed but not entered, one entered but not listed, and
    // a file that cannot be read.
    for (const char* locked : {"r/closed", "r/listonly", "r/enteronly"}) {
      session.tree.Write(std::string(locked) + "/inner.txt", Needle);
    }
    session.tree.Write("r/unreadable.txt", Needle);
    chmod((session.tree / "r/closed").c_str(), 0);
    chmod((session.tree / "r/listonly").c_str(), 0444);
    chmod((session.tree / "r/enteronly").c_str(), 0111);
    chmod((session.tree / "r/unreadable.txt").c_str(), 0);
    ASSERT_NE(session.Start(), nullptr);
    session.Tick("TXT");

    struct Search {
      Mode mode;
      std::string text;
    };
    const std::vector<Search> searches = {{Mode::Contents, Needle},
                                          {Mode::Names, ""},
                                          {Mode::Names, "ab"},
                                          {Mode::Contents, "nowhere in the tree"}};
    std::vector<std::vector<Observed>> byThreads;
    for (const int threads : {1, 2, 16}) {
      std::vector<Observed> observed;
      for (const Search& search : searches) {
        observed.push_back(FindWith(session, threads, search.text, "D:\\r", search.mode));
      }
      byThreads.push_back(std::move(observed));
    }

    for (std::size_t s = 0; s < searches.size(); ++s) {
      SCOPED_TRACE(std::string(searches[s].mode == Mode::Names ? "by name '" : "by contents '") +
                   searches[s].text + "'");
      Paths expected;
      Expected(session.tree / "r", "D:\\r", searches[s].mode, searches[s].text, &expected);
      if (expected.size() > static_cast<std::size_t>(MaxFound)) {
        expected.resize(MaxFound);
      }
      const Observed& reference = byThreads[0][s];
      EXPECT_EQ(reference.entries, expected);
      if (!expected.empty()) {
        EXPECT_EQ(reference.caption, Caption(expected.size()));
        EXPECT_EQ(reference.beeps, static_cast<int>(expected.size()));
      } else {
        EXPECT_EQ(reference.boxes.size(), 1u);
      }
      EXPECT_EQ(reference.current, "D:\\r");
      for (std::size_t t = 1; t < byThreads.size(); ++t) {
        EXPECT_EQ(byThreads[t][s], reference)
            << "threaded: " << Describe(byThreads[t][s]) << "\nsequential: " << Describe(reference);
      }
    }
    if (seed == 2) {
      EXPECT_EQ(byThreads[1][0].caption, "256 (Max) Files Found");
    }
  }
}

// The workers open only files that the scan itself would read: regular files
// of a ticked extension (no FIFO, no other extension), each at most once,
// and none once the results window is full.
TEST(ParallelFind, OpensOnlyTheFilesTheScanWouldRead) {
  Watchdog watchdog(120);
  SearchSession session;
  RandomTree tree(session.tree, 7);
  tree.Make("r", 0);
  tree.MakeManyHits("r/zzmany", 400);
  ASSERT_NE(session.Start(), nullptr);
  session.Tick("TXT");

  // Every directory of the tree is watched for openings, by name.
  const int watcher = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
  ASSERT_GE(watcher, 0);
  std::map<int, std::string> directories;
  for (auto it = std::filesystem::recursive_directory_iterator(session.tree / "r");
       it != std::filesystem::recursive_directory_iterator(); ++it) {
    if (it->is_directory() && !it->is_symlink()) {
      directories[inotify_add_watch(watcher, it->path().c_str(), IN_OPEN)] = it->path().string();
    }
  }
  directories[inotify_add_watch(watcher, (session.tree / "r").c_str(), IN_OPEN)] =
      session.tree / "r";

  const ScopedEnvironment environment("SEEKPAD_THREADS", "16");
  const FindOutcome found = session.Find(Needle, "D:\\r", Mode::Contents);
  ASSERT_NE(found.results, nullptr);
  EXPECT_EQ(driver::Caption(*found.results), "256 (Max) Files Found");

  std::multiset<std::string> opened;
  alignas(inotify_event) char events[65536];
  for (ssize_t count; (count = read(watcher, events, sizeof events)) > 0;) {
    for (char* at = events; at < events + count;) {
      const auto* event = reinterpret_cast<const inotify_event*>(at);
      if (event->len > 0 && (event->mask & IN_ISDIR) == 0) {
        opened.insert(directories[event->wd] + "/" + event->name);
      }
      at += sizeof(inotify_event) + event->len;
    }
  }
  close(watcher);
  // What may be read: the regular files with a .txt name, and the regular
  // files that a link with a .txt name leads to (opened under their own name).
  // Each is read once for every such name that leads to it, at the most.
  std::map<std::string, std::size_t> readable;
  for (auto it = std::filesystem::recursive_directory_iterator(session.tree / "r");
       it != std::filesystem::recursive_directory_iterator(); ++it) {
    std::error_code error;
    if (IsTxt(it->path().filename().string()) && it->is_regular_file(error)) {
      ++readable[std::filesystem::canonical(it->path(), error).string()];
    }
  }
  ASSERT_FALSE(opened.empty());
  std::map<std::string, std::size_t> openings;
  for (const std::string& path : opened) {
    std::error_code error;
    ++openings[std::filesystem::canonical(path, error).string()];
  }
  for (const std::string& path : std::set<std::string>(opened.begin(), opened.end())) {
    SCOPED_TRACE(path);
    std::error_code error;
    const std::string file = std::filesystem::canonical(path, error).string();
    ASSERT_EQ(readable.count(file), 1u);
    EXPECT_LE(openings[file], readable[file]);
    struct stat status;
    EXPECT_TRUE(lstat(path.c_str(), &status) == 0 && S_ISREG(status.st_mode));
  }
  // The big directory comes last in no particular place of the walk, but
  // its 400 hits fill the window: of its files, the ones past the 256th
  // known hit are never all opened.
  std::size_t manyOpened = 0;
  for (const std::string& path : opened) {
    if (path.find("/zzmany/") != std::string::npos) {
      ++manyOpened;
    }
  }
  EXPECT_LT(manyOpened, 400u);
}

// The workers run ahead within bounds: a tree of thousands of directories
// never has more than a few hundred of them open at once. They are as many
// as SEEKPAD_THREADS says, and with 1 there are none: the sequential scan.
TEST(ParallelFind, RunsAsManyWorkersAsAskedWithBoundedDescriptors) {
  Watchdog watchdog(120);
  SearchSession session;
  for (int i = 0; i < 1500; ++i) {
    session.tree.Write("wide/d" + std::to_string(i) + "/f.txt", "x");
  }
  ASSERT_NE(session.Start(), nullptr);
  session.Tick("TXT");
  auto count = [](const char* directory) {
    int entries = 0;
    std::error_code error;
    for (auto it = std::filesystem::directory_iterator(directory, error);
         !error && it != std::filesystem::directory_iterator(); it.increment(error)) {
      ++entries;
    }
    return entries;
  };

  // A first Find, so that whatever the window system starts once is there.
  const FindOutcome warmUp = session.Find("x", "D:\\wide", Mode::Contents);
  ASSERT_NE(warmUp.results, nullptr);
  driver::Click(*warmUp.results, ResultsCancelId);

  struct Row {
    int threads;
    int leastExtra;  // Threads beyond those before the Find, at the most seen.
    int mostExtra;
  };
  for (const Row& row : {Row{1, 0, 0}, Row{3, 3, 3}, Row{16, 16, 16}}) {
    SCOPED_TRACE("SEEKPAD_THREADS=" + std::to_string(row.threads));
    const ScopedEnvironment environment("SEEKPAD_THREADS", std::to_string(row.threads));
    std::atomic<bool> done = false;
    std::atomic<int> mostDescriptors = 0;
    std::atomic<int> mostThreads = 0;
    // The sampler is one thread more than before the Find.
    const int before = count("/proc/self/task") + 1;
    std::thread sampler([&] {
      while (!done) {
        mostDescriptors = std::max(mostDescriptors.load(), count("/proc/self/fd"));
        mostThreads = std::max(mostThreads.load(), count("/proc/self/task"));
      }
    });
    for (int round = 0; round < 3; ++round) {
      const FindOutcome found = session.Find("x", "D:\\wide", Mode::Contents);
      ASSERT_NE(found.results, nullptr);
      EXPECT_EQ(driver::Caption(*found.results), "256 (Max) Files Found");
      driver::Click(*found.results, ResultsCancelId);
    }
    // A search that never reaches the cap lists all the tree ahead.
    const FindOutcome none = session.Find("nowhere", "D:\\wide", Mode::Contents);
    EXPECT_EQ(none.results, nullptr);
    done = true;
    sampler.join();
    EXPECT_GT(mostDescriptors, 0) << "the sampler looked at least once";
    EXPECT_LT(mostDescriptors, 600);
    EXPECT_GE(mostThreads - before, row.leastExtra);
    EXPECT_LE(mostThreads - before, row.mostExtra);
    // The workers end with the scan. A joined thread may still be listed for
    // a moment: the kernel wakes the joiner before it has reaped the thread.
    int left = count("/proc/self/task");
    for (int wait = 0; wait < 500 && left != before - 1; ++wait) {
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
      left = count("/proc/self/task");
    }
    EXPECT_EQ(left, before - 1);
    // Every descriptor the workers opened, and every one the scan's levels
    // took from them, is closed by the next Find: none piles up.
    const int descriptors = count("/proc/self/fd");
    for (int round = 0; round < 2; ++round) {
      const FindOutcome found = session.Find("x", "D:\\wide", Mode::Contents);
      ASSERT_NE(found.results, nullptr);
      driver::Click(*found.results, ResultsCancelId);
      EXPECT_EQ(count("/proc/self/fd"), descriptors);
    }
  }
}

// Files rewritten and directories removed and made again while the workers
// run ahead: no crash, no hang, no file reported twice, and none that never
// held the text; the files nobody touches are found every time.
TEST(ParallelFind, ATreeChangingUnderTheWorkersGivesNoStaleEntry) {
  Watchdog watchdog(180);
  SearchSession session;
  for (int i = 0; i < 40; ++i) {
    const std::string name = "s" + std::to_string(i) + "/hit.txt";
    session.tree.Write("t/" + name, std::string(3000, '.') + Needle);
    session.tree.Write("t/s" + std::to_string(i) + "/never.txt", std::string(5000, '-'));
    session.tree.Write("t/s" + std::to_string(i) + "/v/hit.txt", Needle);
  }
  ASSERT_NE(session.Start(), nullptr);
  session.Tick("TXT");
  std::atomic<bool> done = false;
  std::thread changer([&] {
    std::mt19937 random(11);
    while (!done) {
      const std::string dir = session.tree / ("t/s" + std::to_string(random() % 40));
      // A file that never holds the text, cut and grown, and a directory of
      // hits removed and made again.
      std::ofstream(dir + "/never.txt", std::ios::binary | std::ios::trunc)
          << std::string(random() % 90000, '-');
      std::error_code ignored;
      std::filesystem::remove_all(dir + "/v", ignored);
      std::filesystem::create_directories(dir + "/v", ignored);
      std::ofstream(dir + "/v/hit.txt") << Needle;
    }
  });
  const ScopedEnvironment environment("SEEKPAD_THREADS", "8");
  for (int round = 0; round < 20; ++round) {
    const FindOutcome found = session.Find(Needle, "D:\\t", Mode::Contents);
    ASSERT_NE(found.results, nullptr);
    const Paths entries = driver::ListEntries(*found.results, ResultsListId);
    EXPECT_EQ(std::set<std::string>(entries.begin(), entries.end()).size(), entries.size());
    std::size_t stableFound = 0;
    for (const std::string& entry : entries) {
      SCOPED_TRACE(entry);
      EXPECT_TRUE(entry.ends_with("\\hit.txt"));
      if (entry.ends_with("\\hit.txt") && entry.find("\\v\\") == std::string::npos) {
        ++stableFound;
      }
    }
    EXPECT_EQ(stableFound, 40u);
    driver::Click(*found.results, ResultsCancelId);
  }
  done = true;
  changer.join();
}

TEST(LookAheadThreads, ComesFromTheEnvironmentOrTheProcessors) {
  cpu_set_t allowed;
  ASSERT_EQ(sched_getaffinity(0, sizeof allowed, &allowed), 0);
  const long usable = std::min<long>(sysconf(_SC_NPROCESSORS_ONLN), CPU_COUNT(&allowed));
  const int fallback = static_cast<int>(std::clamp<long>(usable, 1, 16));
  struct Row {
    const char* value;
    int expected;
    bool reported;
  };
  const std::vector<Row> rows = {
      {"1", 1, false},          {"7", 7, false},        {"64", 64, false},
      {"0", fallback, true},    {"65", fallback, true}, {"-3", fallback, true},
      {"four", fallback, true}, {"4x", fallback, true}, {"", fallback, false},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(std::string("SEEKPAD_THREADS='") + row.value + "'");
    const ScopedEnvironment environment("SEEKPAD_THREADS", row.value);
    testing::internal::CaptureStderr();
    EXPECT_EQ(platform::LookAheadThreads(), row.expected);
    // A bad value is said once, not at every search.
    EXPECT_EQ(platform::LookAheadThreads(), row.expected);
    const std::string said = testing::internal::GetCapturedStderr();
    if (row.reported) {
      EXPECT_EQ(std::count(said.begin(), said.end(), '\n'), 1) << said;
      EXPECT_NE(said.find("SEEKPAD_THREADS"), std::string::npos) << said;
    } else {
      EXPECT_EQ(said, "");
    }
  }
  {
    const ScopedEnvironment environment("SEEKPAD_THREADS", "1");
    unsetenv("SEEKPAD_THREADS");
    EXPECT_EQ(platform::LookAheadThreads(), fallback);
  }
}

// Under taskset or in a container's share of the processors, the default is
// the processors the process may run on.
TEST(LookAheadThreads, DefaultsToTheProcessorsTheProcessMayRunOn) {
  cpu_set_t before;
  ASSERT_EQ(sched_getaffinity(0, sizeof before, &before), 0);
  std::vector<int> allowed;
  for (int cpu = 0; cpu < CPU_SETSIZE; ++cpu) {
    if (CPU_ISSET(cpu, &before)) {
      allowed.push_back(cpu);
    }
  }
  if (allowed.size() < 3) {
    GTEST_SKIP() << "needs three processors to choose two of";
  }
  const ScopedEnvironment environment("SEEKPAD_THREADS", "1");
  unsetenv("SEEKPAD_THREADS");
  cpu_set_t two;
  CPU_ZERO(&two);
  CPU_SET(allowed[0], &two);
  CPU_SET(allowed[1], &two);
  ASSERT_EQ(sched_setaffinity(0, sizeof two, &two), 0);
  const int threads = platform::LookAheadThreads();
  ASSERT_EQ(sched_setaffinity(0, sizeof before, &before), 0);
  EXPECT_EQ(threads, 2);
}

// With few descriptors, few threads or little address space, set before the
// Finds, every thread count shows what one thread shows under the same
// limit, and that is what the tree holds: the look-ahead keeps within the
// open-files limit and gives back what it holds when the scan runs short, a
// worker that cannot be started or get memory leaves its work to the scan,
// and nothing ends the program. Each limit in a child process of its own.
TEST(ParallelFind, UnderLoweredLimitsShowsWhatOneThreadShows) {
  if (const char* limit = std::getenv("SEEKPAD_LIMIT_CHILD")) {
    Watchdog watchdog(240);
    SearchSession session;
    // Deep and wide enough that the workers would hold hundreds of
    // directories: 3 levels of 8, 10 files each, a few hits among them.
    for (int a = 0; a < 8; ++a) {
      for (int b = 0; b < 8; ++b) {
        for (int c = 0; c < 8; ++c) {
          const std::string directory =
              "t/a" + std::to_string(a) + "/b" + std::to_string(b) + "/c" + std::to_string(c);
          for (int f = 0; f < 10; ++f) {
            const bool hit = (a * 64 + b * 8 + c + f) % 37 == 0;
            session.tree.Write(directory + "/f" + std::to_string(f) + ".txt",
                               std::string(f * 700, '.') + (hit ? Needle : "x"));
          }
        }
      }
    }
    ASSERT_NE(session.Start(), nullptr);
    session.Tick("TXT");
    const std::string kind(limit, std::strchr(limit, '=') - limit);
    const long value = std::atol(std::strchr(limit, '=') + 1);
    rlimit lowered{};
    rlimit processLimit{};
    if (kind == "nofile") {
      lowered = {static_cast<rlim_t>(value), static_cast<rlim_t>(value)};
      ASSERT_EQ(setrlimit(RLIMIT_NOFILE, &lowered), 0);
    } else if (kind == "nproc") {
      // Room for a few threads more than the process runs now. Only the soft
      // limit, which is what binds: it is raised again after the searches, so
      // that the leak sanitizer can start its thread at exit.
      ASSERT_EQ(getrlimit(RLIMIT_NPROC, &processLimit), 0);
      lowered = {static_cast<rlim_t>(CountIn("/proc/self/task") + value), processLimit.rlim_max};
      ASSERT_EQ(setrlimit(RLIMIT_NPROC, &lowered), 0);
    } else {
      // Kilobytes of address space beyond what is mapped now.
      const rlim_t bytes = static_cast<rlim_t>(MappedKilobytes() + value) * 1024;
      lowered = {bytes, bytes};
      ASSERT_EQ(setrlimit(RLIMIT_AS, &lowered), 0);
    }
    struct Search {
      Mode mode;
      std::string text;
    };
    for (const Search& search : {Search{Mode::Contents, Needle}, Search{Mode::Names, "f3"}}) {
      SCOPED_TRACE(search.text);
      Paths expected;
      Expected(session.tree / "t", "D:\\t", search.mode, search.text, &expected);
      expected.resize(std::min<std::size_t>(expected.size(), MaxFound));
      const Observed reference = FindWith(session, 1, search.text, "D:\\t", search.mode);
      EXPECT_EQ(reference.entries, expected);
      for (const int threads : {2, 16, 64}) {
        SCOPED_TRACE(std::to_string(threads) + " threads");
        for (int round = 0; round < 2; ++round) {
          EXPECT_EQ(FindWith(session, threads, search.text, "D:\\t", search.mode), reference);
        }
      }
    }
    if (kind == "nproc") {
      ASSERT_EQ(setrlimit(RLIMIT_NPROC, &processLimit), 0);
    }
    return;
  }
  struct Row {
    const char* limit;
    bool needsRoot;  // A process limit binds only an ordinary user.
  };
  // A sanitizer's own allocator needs more address space than the rows give.
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
  constexpr bool LimitsAddressSpace = false;
#else
  constexpr bool LimitsAddressSpace = true;
#endif
  const Row rows[] = {{"nofile=32", false},  {"nofile=64", false},   {"nofile=128", false},
                      {"nofile=256", false}, {"nofile=1024", false}, {"nproc=2", true},
                      {"as=16000", false},   {"as=400000", false}};
  for (const Row& row : rows) {
    SCOPED_TRACE(row.limit);
    if ((row.needsRoot && geteuid() != 0) ||
        (!LimitsAddressSpace && std::string_view(row.limit).starts_with("as="))) {
      continue;
    }
    const ChildRun child = RunChild("ParallelFind.UnderLoweredLimitsShowsWhatOneThreadShows",
                                    std::string("SEEKPAD_LIMIT_CHILD=") + row.limit);
    EXPECT_TRUE(child.passed) << child.output.substr(0, 4000);
  }
}

namespace {

// What the read hook below does to each file, by inode: files it delays a
// little, and files whose reads stall until `released` (or ten seconds).
struct Stalls {
  std::set<ino_t> delayed;
  std::set<ino_t> stalled;
  std::atomic<bool> released = false;
  std::atomic<int> stalling = 0;  // Reads stalled now.
  std::atomic<int> stalledInAll = 0;
};
Stalls* stalls = nullptr;

void StallingRead(int fd) {
  struct stat status;
  if (stalls == nullptr || fstat(fd, &status) != 0) {
    return;
  }
  if (stalls->delayed.count(status.st_ino) != 0) {
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
  } else if (stalls->stalled.count(status.st_ino) != 0) {
    ++stalls->stalling;
    ++stalls->stalledInAll;
    for (int wait = 0; wait < 1000 && !stalls->released; ++wait) {
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    --stalls->stalling;
  }
}

}  // namespace

// The Find ends when the scan ends: files past the cap that a worker is
// stuck reading (a hung mount, say) are not waited for. The hits just
// before the cap are slowed down, so that the workers have opened files
// past it by the time it is reached; those stall for ten seconds, or until
// the test lets them go: a Find that waited for them would end after them.
// Also with every worker on one processor, where the slowed hits must not
// all be left to one worker: the scan would then reach the cap long before
// any other worker got past it.
TEST(ParallelFind, EndsWithoutWaitingForAStalledFilePastTheCap) {
  Watchdog watchdog(120);
  SearchSession session;
  for (int i = 0; i < 320; ++i) {
    session.tree.Write("s/m" + std::to_string(i) + ".txt", std::string("x ") + Needle);
  }
  Stalls table;
  const std::vector<std::string> order = HostListing(session.tree / "s");
  ASSERT_EQ(order.size(), 320u);
  for (std::size_t i = 0; i < order.size(); ++i) {
    struct stat status;
    ASSERT_EQ(stat((session.tree / "s").append("/" + order[i]).c_str(), &status), 0);
    if (i >= static_cast<std::size_t>(MaxFound) - 16 && i < static_cast<std::size_t>(MaxFound)) {
      table.delayed.insert(status.st_ino);
    } else if (i >= static_cast<std::size_t>(MaxFound)) {
      table.stalled.insert(status.st_ino);
    }
  }
  ASSERT_NE(session.Start(), nullptr);
  session.Tick("TXT");
  cpu_set_t allProcessors;
  ASSERT_EQ(sched_getaffinity(0, sizeof allProcessors, &allProcessors), 0);
  for (const bool oneProcessor : {false, true}) {
    SCOPED_TRACE(oneProcessor ? "on one processor" : "on every processor");
    if (oneProcessor) {
      cpu_set_t one;
      CPU_ZERO(&one);
      for (int cpu = 0; cpu < CPU_SETSIZE; ++cpu) {
        if (CPU_ISSET(cpu, &allProcessors)) {
          CPU_SET(cpu, &one);
          break;
        }
      }
      ASSERT_EQ(sched_setaffinity(0, sizeof one, &one), 0);
    }
    table.released = false;
    table.stalledInAll = 0;
    stalls = &table;
    platform::WorkerReadHook = &StallingRead;
    // On a busy machine the workers may not get past the cap before the
    // scan reaches it: then the Find is tried again, a few times.
    const auto start = std::chrono::steady_clock::now();
    Observed observed;
    int attempts = 0;
    int stallingAtTheEnd = 0;
    for (; attempts < 5 && table.stalledInAll == 0; ++attempts) {
      observed = FindWith(session, 16, Needle, "D:\\s", Mode::Contents);
      stallingAtTheEnd = table.stalling;
    }
    const double seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    // The workers that stalled end now, before the table goes.
    table.released = true;
    for (int wait = 0; wait < 500 && table.stalling > 0; ++wait) {
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    platform::WorkerReadHook = nullptr;
    ASSERT_EQ(sched_setaffinity(0, sizeof allProcessors, &allProcessors), 0);
    EXPECT_EQ(observed.caption, "256 (Max) Files Found");
    ASSERT_GT(table.stalledInAll.load(), 0)
        << "no worker was past the cap in " << attempts << " Finds, " << seconds << " s";
    EXPECT_GT(stallingAtTheEnd, 0) << "the Find waited for the workers stuck past the cap";
  }
}

// A FIFO put in place of a listed regular file between the listing and the
// opening is never opened, by the scan or a worker: its writer, blocked
// until a reader comes, stays blocked. A thread swaps the name between a
// regular file and the FIFO (both hard links kept outside the tree) while
// the Finds run; the writer waits on the FIFO by its own name.
TEST(ParallelFind, NeverOpensAFifoSwappedInForAListedFile) {
  Watchdog watchdog(120);
  SearchSession session;
  for (int i = 0; i < 8; ++i) {
    session.tree.Write("r/f" + std::to_string(i) + ".txt", std::string(i * 3000, '.') + Needle);
  }
  session.tree.Write("stage/regular", Needle);
  const std::string stage = session.tree / "stage";
  const std::string fifo = stage + "/fifo";
  ASSERT_EQ(mkfifo(fifo.c_str(), 0644), 0);
  const std::string swapped = session.tree / "r/swap.txt";
  ASSERT_EQ(link((stage + "/regular").c_str(), swapped.c_str()), 0);
  ASSERT_NE(session.Start(), nullptr);
  session.Tick("TXT");

  std::atomic<bool> done = false;
  std::atomic<bool> swapping = true;
  std::atomic<int> wakeUps = 0;
  std::thread writer([&] {
    while (!done) {
      const int fd = open(fifo.c_str(), O_WRONLY | O_CLOEXEC);
      if (fd >= 0) {
        if (!done) {
          ++wakeUps;
        }
        close(fd);
      }
    }
  });
  std::thread swapper([&] {
    const std::string staged = stage + "/next";
    for (bool toFifo = true; swapping; toFifo = !toFifo) {
      unlink(staged.c_str());
      if (link((stage + (toFifo ? "/fifo" : "/regular")).c_str(), staged.c_str()) == 0) {
        rename(staged.c_str(), swapped.c_str());
      }
    }
  });
  for (const int threads : {1, 16}) {
    SCOPED_TRACE(std::to_string(threads) + " threads");
    const ScopedEnvironment environment("SEEKPAD_THREADS", std::to_string(threads));
    for (int round = 0; round < 100; ++round) {
      const FindOutcome found = session.Find(Needle, "D:\\r", Mode::Contents);
      ASSERT_NE(found.results, nullptr);
      driver::Click(*found.results, ResultsCancelId);
    }
    EXPECT_EQ(wakeUps.load(), 0);
  }
  swapping = false;
  swapper.join();
  // A reader of its own ends the writer's wait, and is seen: the count works.
  const int seenBefore = wakeUps;
  const int reader = open(fifo.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  ASSERT_GE(reader, 0);
  for (int wait = 0; wait < 500 && wakeUps == seenBefore; ++wait) {
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  EXPECT_GT(wakeUps.load(), seenBefore);
  done = true;
  const int last = open(fifo.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  writer.join();
  close(reader);
  close(last);
}

namespace {

// The file the read hook below makes grow, by inode, once.
std::atomic<ino_t> growingInode = 0;
std::string growingPath;
std::atomic<int> grown = 0;

void GrowingRead(int fd) {
  struct stat status;
  if (fstat(fd, &status) == 0 && status.st_ino == growingInode && grown.fetch_add(1) == 0) {
    std::ofstream(growingPath, std::ios::app) << Needle;
  }
}

}  // namespace

// A worker reads a file only up to the size it had when it was opened, as
// the scan's file reader does: a file that grows the text just after the
// opening answers the same with workers as the scan alone would.
TEST(ParallelFind, AWorkerReadsNoFurtherThanTheSizeAtOpening) {
  Watchdog watchdog(60);
  SearchSession session;
  for (int i = 0; i < 41; ++i) {
    session.tree.Write("g/f" + std::to_string(i) + ".txt", std::string(3000, '.'));
  }
  // The last file the scan comes to: the workers are there first.
  growingPath = session.tree / ("g/" + HostListing(session.tree / "g").back());
  struct stat status;
  ASSERT_EQ(stat(growingPath.c_str(), &status), 0);
  growingInode = status.st_ino;
  ASSERT_NE(session.Start(), nullptr);
  session.Tick("TXT");
  // On a busy machine the scan may get to the file before any worker has
  // started: then it is tried again.
  platform::WorkerReadHook = &GrowingRead;
  Observed observed;
  for (int attempt = 0; attempt < 10 && grown == 0; ++attempt) {
    std::filesystem::resize_file(growingPath, 3000);
    observed = FindWith(session, 16, Needle, "D:\\g", Mode::Contents);
  }
  platform::WorkerReadHook = nullptr;
  ASSERT_GT(grown.load(), 0) << "no worker read the file";
  EXPECT_TRUE(observed.entries.empty()) << Describe(observed);
  EXPECT_EQ(observed.boxes.size(), 1u);
}

namespace {

// The directory whose files the read hook below holds up, by device and
// inode of the directory.
std::atomic<ino_t> slowDirectory = 0;

void SlowRead(int fd) {
  // The file's directory, through the name the process gave the descriptor.
  char path[4096] = {};
  const std::string link = "/proc/self/fd/" + std::to_string(fd);
  struct stat status;
  if (readlink(link.c_str(), path, sizeof path - 1) > 0 &&
      stat(std::filesystem::path(path).parent_path().c_str(), &status) == 0 &&
      status.st_ino == slowDirectory) {
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
  }
}

}  // namespace

// The workers are ahead of the scan: in a tree of more directories than the
// look-ahead holds at once, the scan enters nearly every directory on a
// worker's descriptor, takes its listing, and takes nearly every contents
// answer ready, rather than doing the work itself. A scan order that lumps
// entries together, workers left asleep when room is made, or a listing
// that gives up the rest of the search all show here. Ahead, they still
// hold no more than a few hundred directories open at once, in a search
// that never reaches the cap, even when the scan waits for its first file
// while they run on.
TEST(ParallelFind, TheWorkersAreAheadOfTheScan) {
  Watchdog watchdog(120);
  {
    const ScopedEnvironment byDefault("SEEKPAD_THREADS", "");
    if (platform::LookAheadThreads() < 2) {
      GTEST_SKIP() << "one processor: the scan and a worker only take turns on it";
    }
  }
  SearchSession session;
  constexpr int Outer = 30;
  constexpr int Inner = 20;
  constexpr int Files = 5;
  for (int a = 0; a < Outer; ++a) {
    for (int b = 0; b < Inner; ++b) {
      for (int f = 0; f < Files; ++f) {
        session.tree.Write("w/a" + std::to_string(a) + "/b" + std::to_string(b) + "/f" +
                               std::to_string(f) + ".txt",
                           std::string(500 + f * 100, '.'));
      }
    }
  }
  ASSERT_NE(session.Start(), nullptr);
  session.Tick("TXT");
  constexpr std::size_t Directories = Outer + Outer * Inner;
  constexpr std::size_t Candidates = Outer * Inner * Files;
  struct Row {
    Mode mode;
    const char* text;
  };
  // The first candidates in the scan's order are slow to read.
  std::string first = session.tree / "w";
  for (int level = 0; level < 2; ++level) {
    first += "/" + HostListing(first).front();
  }
  struct stat status;
  ASSERT_EQ(stat(first.c_str(), &status), 0);
  slowDirectory = status.st_ino;
  const int before = CountIn("/proc/self/fd");
  const int threadsBefore = CountIn("/proc/self/task");
  for (const Row& row : {Row{Mode::Contents, "nowhere"}, Row{Mode::Names, "nowhere"}}) {
    SCOPED_TRACE(row.mode == Mode::Names ? "by name" : "by contents");
    // The workers of the search before are gone, and with them what they held.
    for (int wait = 0; wait < 500 && CountIn("/proc/self/task") > threadsBefore; ++wait) {
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    std::atomic<bool> done = false;
    std::atomic<int> most = 0;
    // A sample each millisecond: a sampler that never rests takes a processor
    // of a small machine from the workers and the scan.
    std::thread sampler([&] {
      while (!done) {
        most = std::max(most.load(), CountIn("/proc/self/fd"));
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
      }
    });
    platform::WorkerReadHook = &SlowRead;
    const Observed observed = FindWith(session, 8, row.text, "D:\\w", row.mode);
    platform::WorkerReadHook = nullptr;
    done = true;
    sampler.join();
    // 256 directories and 4 files for each worker, a file twice for a moment.
    EXPECT_LE(most - before, 256 + 2 * 4 * 8 + 16);
    EXPECT_EQ(observed.boxes.size(), 1u);
    const platform::LookAheadCounts counts = platform::LatestLookAheadCounts();
    EXPECT_GE(counts.directoriesPrepared, Directories / 2);
    EXPECT_GE(counts.listingsTaken, Directories / 2);
    if (row.mode == Mode::Contents) {
      EXPECT_GE(counts.answersPrepared, Candidates / 2);
      EXPECT_LE(counts.answersPrepared + counts.answersLeftToTheScan, Candidates);
    }
  }
}

namespace {

// Replaces a directory with another one of the same name, once, when a
// worker first reads one of the files of `swapFiles` (by inode).
struct DirectorySwap {
  std::set<ino_t> swapFiles;
  std::string directory;
  std::atomic<int> swapped = 0;
};
DirectorySwap* directorySwap = nullptr;

void SwapDirectoryOnRead(int fd) {
  struct stat status;
  if (directorySwap == nullptr || fstat(fd, &status) != 0 ||
      directorySwap->swapFiles.count(status.st_ino) == 0 || directorySwap->swapped++ != 0) {
    return;
  }
  // The other workers have listed the directory by now.
  std::this_thread::sleep_for(std::chrono::milliseconds(100));
  const std::string& directory = directorySwap->directory;
  std::filesystem::rename(directory, directory + "-old");
  std::filesystem::create_directory(directory);
  std::ofstream(directory + "/new.txt") << Needle;
}

}  // namespace

// A directory a worker listed and then replaced by another directory before
// the scan gets there is listed again: the scan finds what the new one
// holds, never the listing of the old one.
TEST(ParallelFind, ADirectoryReplacedSinceAWorkerListedItIsListedAgain) {
  Watchdog watchdog(60);
  SearchSession session;
  session.tree.Write("r/sub/old.txt", Needle);
  for (int i = 0; i < 12; ++i) {
    session.tree.Write("r/x" + std::to_string(i) + ".txt", std::string(100, '.'));
  }
  DirectorySwap swap;
  swap.directory = session.tree / "r/sub";
  // The files the scan reads before it enters the directory.
  for (const std::string& name : HostListing(session.tree / "r")) {
    if (name == "sub") {
      break;
    }
    struct stat status;
    ASSERT_EQ(stat((session.tree / "r").append("/" + name).c_str(), &status), 0);
    swap.swapFiles.insert(status.st_ino);
  }
  if (swap.swapFiles.empty()) {
    GTEST_SKIP() << "the directory is listed before every file";
  }
  ASSERT_NE(session.Start(), nullptr);
  session.Tick("TXT");
  directorySwap = &swap;
  platform::WorkerReadHook = &SwapDirectoryOnRead;
  // Each step of the scan waits until the workers have settled, so that on
  // a busy machine too they read the files before the scan gets there.
  platform::LookAheadProbe probe;
  platform::InstallLookAheadProbe(&probe);
  Observed observed;
  for (int attempt = 0; attempt < 3 && swap.swapped == 0; ++attempt) {
    observed = FindWith(session, 8, Needle, "D:\\r", Mode::Contents);
  }
  platform::InstallLookAheadProbe(nullptr);
  platform::WorkerReadHook = nullptr;
  directorySwap = nullptr;
  ASSERT_EQ(swap.swapped.load() > 0, true) << "no worker read a file before the directory";
  EXPECT_EQ(observed.entries, Paths{"D:\\r\\sub\\new.txt"});
}
