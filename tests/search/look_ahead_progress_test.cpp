// Whether the look-ahead's workers are ahead of the scan at all. A probe makes
// every step of the scan wait until the workers have settled, so whatever
// they may prepare is prepared by the time the scan asks, on any machine:
// then a working look-ahead hands the scan every listing and answer its
// bounds allow, and one that has stopped helping shows in what the scan had
// to do itself, in the files opened and in the descriptors held.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/inotify.h>
#include <sys/mman.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "platform/core/lookahead/contents_question.h"
#include "platform/core/lookahead/look_ahead_node.h"
#include "platform/core/lookahead/look_ahead_probe.h"
#include "search/search_state.h"
#include "tests/support/scoped_environment.h"
#include "tests/support/search_session.h"
#include "tests/support/test_helpers.h"

namespace driver = platform::test_driver;
using namespace search_session;

namespace {

using Paths = std::vector<std::string>;

constexpr std::string_view Needle = "zebraQuartz";

// A probe for the look-ahead of every Find in its scope.
class ScopedProbe {
 public:
  ScopedProbe() { platform::InstallLookAheadProbe(&probe); }
  ~ScopedProbe() { platform::InstallLookAheadProbe(nullptr); }
  ScopedProbe(const ScopedProbe&) = delete;
  ScopedProbe& operator=(const ScopedProbe&) = delete;

  platform::LookAheadProbe probe;
};

// The entries of the results window of one Find with `threads` threads.
Paths FindWith(SearchSession& session, int threads, std::string_view text,
               std::string_view directory, Mode mode) {
  const ScopedEnvironment environment("SEEKPAD_THREADS", std::to_string(threads));
  const FindOutcome found = session.Find(text, directory, mode);
  if (found.results == nullptr) {
    return {};
  }
  Paths entries = driver::ListEntries(*found.results, ResultsListId);
  driver::Click(*found.results, ResultsCancelId);
  driver::ProcessEvents();
  return entries;
}

bool IsTxt(const std::string& name) {
  const std::size_t dot = name.rfind('.');
  return dot != std::string::npos && dot != 0 && Upper(name.substr(dot + 1)) == "TXT";
}

bool HoldsNeedle(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  const std::string contents{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  return Upper(contents).find(Upper(Needle)) != std::string::npos;
}

// What a scan of `relative` below the tree finds, in its order.
Paths Expected(const SearchSession& session, const std::string& relative, Mode mode,
               std::string_view text) {
  const std::string host = session.tree / relative;
  Paths paths;
  ExpectedDiscovery(
      host, "D:\\" + relative,
      [&](const std::string& name) {
        return IsTxt(name) &&
               (mode == Mode::Contents || Upper(name).find(Upper(text)) != std::string::npos);
      },
      &paths);
  if (mode == Mode::Contents) {
    std::erase_if(paths, [&](const std::string& dos) {
      std::string path = dos.substr(3);
      std::replace(path.begin(), path.end(), '\\', '/');
      return !HoldsNeedle(session.tree / path);
    });
  }
  if (paths.size() > static_cast<std::size_t>(MaxFound)) {
    paths.resize(MaxFound);
  }
  return paths;
}

// The directories below a host directory, itself left out.
std::size_t DirectoriesBelow(const std::string& host) {
  std::size_t count = 0;
  for (auto it = std::filesystem::recursive_directory_iterator(host);
       it != std::filesystem::recursive_directory_iterator(); ++it) {
    count += it->is_directory() && !it->is_symlink() ? 1 : 0;
  }
  return count;
}

// The descriptors open in this process.
int OpenDescriptors() {
  int count = 0;
  for (auto it = std::filesystem::directory_iterator("/proc/self/fd");
       it != std::filesystem::directory_iterator(); ++it) {
    ++count;
  }
  return count;
}

// The open-files limit lowered for a scope.
class ScopedFileLimit {
 public:
  explicit ScopedFileLimit(rlim_t soft) {
    getrlimit(RLIMIT_NOFILE, &before_);
    rlimit lowered = before_;
    lowered.rlim_cur = std::min(soft, before_.rlim_max);
    setrlimit(RLIMIT_NOFILE, &lowered);
  }
  ~ScopedFileLimit() { setrlimit(RLIMIT_NOFILE, &before_); }
  ScopedFileLimit(const ScopedFileLimit&) = delete;
  ScopedFileLimit& operator=(const ScopedFileLimit&) = delete;

  // The soft limit now, lower than asked where the hard limit is.
  static int Soft() {
    rlimit now{};
    getrlimit(RLIMIT_NOFILE, &now);
    return static_cast<int>(now.rlim_cur);
  }

 private:
  rlimit before_{};
};

std::string Counts(const platform::LookAheadCounts& counts) {
  return "workers " + std::to_string(counts.workers) + " (" + std::to_string(counts.workersAtWork) +
         " at work), listed ahead " + std::to_string(counts.directoriesPrepared) +
         ", by the scan " + std::to_string(counts.listedByScan) + "; answered ahead " +
         std::to_string(counts.answersPrepared) + ", by the scan " +
         std::to_string(counts.answersLeftToTheScan) + "; stray jobs " +
         std::to_string(counts.strayJobs) + ", parked with work " +
         std::to_string(counts.parkedWithWork);
}

}  // namespace

// Within the bounds the workers list every directory and answer every
// candidate before the scan gets there, by name and by contents, with few
// workers and many: the scan lists and reads nothing itself.
TEST(LookAheadProgress, TheScanTakesEveryListingAndAnswerPrepared) {
  Watchdog watchdog(60);
  SearchSession session;
  for (int a = 0; a < 5; ++a) {
    for (int b = 0; b < 3; ++b) {
      const std::string directory = "r/a" + std::to_string(a) + "/b" + std::to_string(b);
      session.tree.Write(directory + "/hit.txt", "x " + std::string(Needle));
      session.tree.Write(directory + "/miss.txt", std::string(3000, '.'));
      session.tree.Write(directory + "/other.doc", std::string(Needle));
      session.tree.MakeDirectory(directory + "/empty");
    }
    session.tree.Write("r/a" + std::to_string(a) + "/top.TXT", std::string(Needle) + " x");
  }
  ASSERT_NE(session.Start(), nullptr);
  session.Tick("TXT");
  const std::size_t directories = DirectoriesBelow(session.tree / "r");
  std::size_t candidates = 0;
  for (auto it = std::filesystem::recursive_directory_iterator(session.tree / "r");
       it != std::filesystem::recursive_directory_iterator(); ++it) {
    candidates += it->is_regular_file() && IsTxt(it->path().filename()) ? 1 : 0;
  }

  struct Row {
    Mode mode;
    std::string_view text;
    int threads;
  };
  for (const Row& row : {Row{Mode::Names, "t", 2}, Row{Mode::Names, "t", 16},
                         Row{Mode::Contents, Needle, 2}, Row{Mode::Contents, Needle, 16}}) {
    SCOPED_TRACE(std::string(row.mode == Mode::Names ? "by name" : "by contents") + ", " +
                 std::to_string(row.threads) + " threads");
    ScopedProbe probe;
    EXPECT_EQ(FindWith(session, row.threads, row.text, "D:\\r", row.mode),
              Expected(session, "r", row.mode, row.text));
    const platform::LookAheadCounts& counts = probe.probe.counts;
    SCOPED_TRACE(Counts(counts));
    EXPECT_EQ(counts.workers, row.threads);
    EXPECT_EQ(counts.directoriesPrepared, directories);
    EXPECT_EQ(counts.listedByScan, 0u);
    EXPECT_EQ(counts.answersPrepared, row.mode == Mode::Contents ? candidates : 0u);
    EXPECT_EQ(counts.answersLeftToTheScan, 0u);
    EXPECT_EQ(counts.parkedWithWork, 0u);
    EXPECT_EQ(counts.strayJobs, 0u);
  }
}

namespace {

// A worker's read that waits, as one over a network would.
void WaitingRead(int) { std::this_thread::sleep_for(std::chrono::milliseconds(2)); }

}  // namespace

// More workers than processors only take turns on them, so no more of them
// take jobs than there are processors while the jobs never wait; once the
// jobs wait (a share, a cold disk), the others join in, as many as asked.
TEST(LookAheadProgress, WorkersBeyondTheProcessorsTakeJobsOnlyWhileJobsWait) {
  Watchdog watchdog(60);
  SearchSession session;
  for (int a = 0; a < 8; ++a) {
    for (int f = 0; f < 8; ++f) {
      session.tree.Write("r/a" + std::to_string(a) + "/f" + std::to_string(f) + ".txt",
                         f == 5 ? "x " + std::string(Needle) : std::string(2000, '.'));
    }
  }
  ASSERT_NE(session.Start(), nullptr);
  session.Tick("TXT");
  const Paths expected = Expected(session, "r", Mode::Contents, Needle);
  ASSERT_EQ(expected.size(), 8u);
  // Read once, so that no later read waits to note the access time.
  ASSERT_EQ(FindWith(session, 1, Needle, "D:\\r", Mode::Contents), expected);

  struct Row {
    const char* name;
    void (*read)(int);
    int leastAtWork;
    int mostAtWork;
  };
  for (const Row& row :
       {Row{"reads that never wait", nullptr, 1, 2}, Row{"reads that wait", &WaitingRead, 3, 8}}) {
    SCOPED_TRACE(row.name);
    ScopedProbe probe;
    probe.probe.workers = 8;
    probe.probe.processors = 2;
    platform::WorkerReadHook = row.read;
    EXPECT_EQ(FindWith(session, 8, Needle, "D:\\r", Mode::Contents), expected);
    platform::WorkerReadHook = nullptr;
    const platform::LookAheadCounts& counts = probe.probe.counts;
    SCOPED_TRACE(Counts(counts));
    EXPECT_EQ(counts.workers, 8);
    EXPECT_GE(counts.workersAtWork, row.leastAtWork);
    EXPECT_LE(counts.workersAtWork, row.mostAtWork);
    EXPECT_EQ(counts.answersLeftToTheScan, 0u);
    EXPECT_EQ(counts.parkedWithWork, 0u);
  }
}

// Wide directories are listed ahead within the entries the listings may
// hold: past that bound only the first of them in the scan's order goes on,
// the others wait for the room the scan hands back, and the one the scan
// waits for goes on at once. So each is still listed before the scan gets
// there, and never all of them at once.
TEST(LookAheadProgress, WideDirectoriesAreListedAheadWithinTheEntriesHeld) {
  Watchdog watchdog(60);
  SearchSession session;
  constexpr int Directories = 8;
  constexpr int Entries = 1500;
  for (int d = 0; d < Directories; ++d) {
    const std::string directory = session.tree.MakeDirectory("w/d" + std::to_string(d));
    for (int f = 0; f < Entries; ++f) {
      std::ofstream(directory + "/f" + std::to_string(f) + (f == 7 ? "t.txt" : ".txt"));
    }
  }
  ASSERT_NE(session.Start(), nullptr);
  session.Tick("TXT");
  constexpr int Workers = Directories;
  constexpr std::size_t Bound = 2048;
  ScopedProbe probe;
  probe.probe.workers = Workers;
  probe.probe.processors = Workers;
  probe.probe.listedEntries = Bound;
  EXPECT_EQ(FindWith(session, Workers, "7T", "D:\\w", Mode::Names),
            Expected(session, "w", Mode::Names, "7T"));
  const platform::LookAheadCounts& counts = probe.probe.counts;
  SCOPED_TRACE(Counts(counts));
  EXPECT_EQ(counts.directoriesPrepared, static_cast<std::size_t>(Directories));
  EXPECT_EQ(counts.listedByScan, 0u);
  EXPECT_EQ(counts.parkedWithWork, 0u);
  // The listings done within the bound, the first under way taking the
  // room of the others, a step of growth for each worker and the one the
  // scan waits for; all of them at once would be 12,000.
  EXPECT_LE(counts.mostListedEntries,
            2 * Bound + Workers * platform::LookAheadNode::GrowthStep + Entries);
}

// A directory too large for one listing is listed ahead in parts, each
// taken by the scan where the part before ends, with every candidate of
// every part answered ahead; with few descriptors the scan finds the same.
TEST(LookAheadProgress, ADirectoryTooLargeForOneListingIsListedAheadInParts) {
  Watchdog watchdog(60);
  SearchSession session;
  constexpr int Files = 1000;
  constexpr std::size_t Part = 128;
  std::size_t candidates = 0;
  for (int f = 0; f < Files; ++f) {
    const std::string name = "h/f" + std::to_string(f) + (f % 4 == 0 ? ".txt" : ".doc");
    candidates += f % 4 == 0 ? 1 : 0;
    session.tree.Write(name, f % 40 == 0 ? "x " + std::string(Needle) : std::string(300, '.'));
    if (f % 100 == 50) {
      session.tree.Write("h/d" + std::to_string(f) + "/in.txt", std::string(Needle));
      ++candidates;
    }
  }
  ASSERT_NE(session.Start(), nullptr);
  session.Tick("TXT");
  const std::size_t parts = (Files + 10 + Part - 1) / Part;

  struct Row {
    Mode mode;
    rlim_t openFiles;  // 0: as it is.
  };
  for (const Row& row : {Row{Mode::Names, 0}, Row{Mode::Contents, 0}, Row{Mode::Contents, 64}}) {
    SCOPED_TRACE(std::string(row.mode == Mode::Names ? "by name" : "by contents") +
                 (row.openFiles > 0 ? ", few descriptors" : ""));
    std::optional<ScopedFileLimit> limit;
    if (row.openFiles > 0) {
      limit.emplace(row.openFiles);
    }
    ScopedProbe probe;
    probe.probe.workers = 4;
    probe.probe.processors = 4;
    probe.probe.partEntries = Part;
    const std::string_view text = row.mode == Mode::Names ? "1" : Needle;
    EXPECT_EQ(FindWith(session, 4, text, "D:\\h", row.mode),
              Expected(session, "h", row.mode, text));
    const platform::LookAheadCounts& counts = probe.probe.counts;
    SCOPED_TRACE(Counts(counts) + ", parts left to the scan " +
                 std::to_string(counts.partsLeftToTheScan));
    if (row.openFiles > 0) {
      continue;
    }
    EXPECT_EQ(counts.partsLeftToTheScan, 0u);
    EXPECT_EQ(counts.listedByScan, 0u);
    EXPECT_GE(counts.listingsTaken, parts);
    EXPECT_EQ(counts.answersPrepared, row.mode == Mode::Contents ? candidates : 0u);
    EXPECT_EQ(counts.answersLeftToTheScan, 0u);
    EXPECT_EQ(counts.strayJobs, 0u);
    EXPECT_EQ(counts.parkedWithWork, 0u);
  }
}

// A tree wider than the directories the look-ahead may hold open: the
// workers stop at their share of the open-files limit, are put back to work
// each time the scan hands back the directories it has left, and so still
// have every directory listed before the scan gets there. A directory too
// large for a listing of theirs is left to the scan, and the rest of the
// search keeps its look-ahead.
TEST(LookAheadProgress, AWideTreeIsListedAheadWithinTheDescriptorShare) {
  Watchdog watchdog(120);
  SearchSession session;
  for (int i = 0; i < 600; ++i) {
    session.tree.Write("w/d" + std::to_string(i) + "/f.txt", "x");
  }
  // More names than a prepared listing holds: 8,800 names of 240 bytes.
  for (int i = 0; i < 8800; ++i) {
    char prefix[16];
    std::snprintf(prefix, sizeof prefix, "%05d", i);
    session.tree.Write("h/huge/" + std::string(prefix) + std::string(235, 'n'), "");
  }
  for (int i = 0; i < 600; ++i) {
    session.tree.MakeDirectory("h/d" + std::to_string(i));
  }
  ASSERT_NE(session.Start(), nullptr);
  session.Tick("TXT");

  struct Row {
    const char* directory;
    std::size_t leftToScan;  // Directories the workers may leave to the scan.
  };
  for (const Row& row : {Row{"w", 0}, Row{"h", 1}}) {
    SCOPED_TRACE(row.directory);
    const ScopedFileLimit limit(1024);
    const int before = OpenDescriptors();
    ScopedProbe probe;
    int most = 0;
    probe.probe.settled = [&] { most = std::max(most, OpenDescriptors()); };
    EXPECT_EQ(FindWith(session, 16, "nowhere", std::string("D:\\") + row.directory, Mode::Names),
              Paths());
    const platform::LookAheadCounts& counts = probe.probe.counts;
    SCOPED_TRACE(Counts(counts));
    EXPECT_LE(counts.listedByScan, row.leftToScan);
    EXPECT_EQ(counts.directoriesPrepared + counts.listedByScan,
              DirectoriesBelow(session.tree / row.directory));
    EXPECT_EQ(counts.parkedWithWork, 0u);
    EXPECT_EQ(counts.strayJobs, 0u);
    // Half of what the limit leaves the program, the scan's own included.
    EXPECT_LE(most - before, (ScopedFileLimit::Soft() - before) / 2);
  }
}

// Workers held back by the bound on directories open are all put back to
// work once the scan hands back enough room, not only the one that takes
// the directories back. Here the scan never enters the subdirectories the
// workers listed first (each is replaced by a new directory after its
// listing), so handing back the first 16 parents, which it does enter, frees
// room for many at once: then as many workers take a listing as there are.
TEST(LookAheadProgress, WorkersHeldBackAllGoOnOnceRoomIsHandedBack) {
  Watchdog watchdog(60);
  SearchSession session;
  for (int p = 0; p < 40; ++p) {
    for (int c = 0; c < 10; ++c) {
      session.tree.MakeDirectory("g/p" + std::to_string(p) + "/c" + std::to_string(c));
    }
  }
  session.tree.MakeDirectory("old");
  ASSERT_NE(session.Start(), nullptr);
  // Room for the 16 parents, and their subdirectories, below the bound.
  const ScopedFileLimit limit(1024);
  if (ScopedFileLimit::Soft() < 1024) {
    GTEST_SKIP() << "needs an open-files limit of 1024";
  }
  constexpr int Workers = 4;
  ScopedProbe probe;
  probe.probe.workers = Workers;
  // As many processors as workers, so that all of them may take jobs.
  probe.probe.processors = Workers;
  bool replaced = false;
  bool measured = false;
  int most = 0;
  probe.probe.settled = [&] {
    if (!replaced) {
      // The workers are at their bound: nothing more starts until room is
      // handed back, and then every listing taken is held for a look.
      replaced = true;
      for (int p = 0; p < 40; ++p) {
        for (int c = 0; c < 10; ++c) {
          const std::string name = "p" + std::to_string(p) + "/c" + std::to_string(c);
          ASSERT_EQ(
              rename(
                  (session.tree / ("g/" + name)).c_str(),
                  (session.tree / ("old/" + std::to_string(p) + "-" + std::to_string(c))).c_str()),
              0);
          session.tree.MakeDirectory("g/" + name);
        }
      }
      probe.probe.holdListings = true;
      return;
    }
    if (measured || probe.probe.listingsHeld.load() == 0) {
      return;
    }
    measured = true;
    // Woken workers are on their way at once; one left parked never comes.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (probe.probe.listingsHeld.load() < Workers &&
           std::chrono::steady_clock::now() < deadline) {
      std::this_thread::yield();
    }
    most = probe.probe.listingsHeld.load();
    probe.probe.holdListings = false;
    probe.probe.holdListings.notify_all();
    probe.probe.settle();
  };
  EXPECT_EQ(FindWith(session, Workers, "nowhere", "D:\\g", Mode::Names), Paths());
  ASSERT_TRUE(replaced);
  EXPECT_TRUE(measured) << "no listing was taken after room was handed back";
  EXPECT_EQ(most, Workers) << Counts(probe.probe.counts);
  EXPECT_EQ(probe.probe.counts.parkedWithWork, 0u) << Counts(probe.probe.counts);
}

// Once the hits known fill the results window no further file is opened: a
// lone worker answering a directory of 300 hits in the scan's order opens
// exactly the 256 files the window shows, each once.
TEST(LookAheadProgress, NoFileIsOpenedOnceTheHitsFillTheWindow) {
  Watchdog watchdog(60);
  SearchSession session;
  for (int i = 0; i < 300; ++i) {
    session.tree.Write("many/m" + std::to_string(i) + ".txt", std::string(Needle));
  }
  ASSERT_NE(session.Start(), nullptr);
  session.Tick("TXT");
  const Paths expected = Expected(session, "many", Mode::Contents, Needle);
  const int watcher = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
  ASSERT_GE(watcher, 0);
  ASSERT_GE(inotify_add_watch(watcher, (session.tree / "many").c_str(), IN_OPEN), 0);

  ScopedProbe probe;
  probe.probe.workers = 1;
  EXPECT_EQ(FindWith(session, 2, Needle, "D:\\many", Mode::Contents), expected);

  std::map<std::string, int> opened;
  alignas(inotify_event) char events[65536];
  for (ssize_t count; (count = read(watcher, events, sizeof events)) > 0;) {
    for (char* at = events; at < events + count;) {
      const auto* event = reinterpret_cast<const inotify_event*>(at);
      if (event->len > 0 && (event->mask & IN_ISDIR) == 0) {
        ++opened[event->name];
      }
      at += sizeof(inotify_event) + event->len;
    }
  }
  close(watcher);
  const platform::LookAheadCounts& counts = probe.probe.counts;
  SCOPED_TRACE(Counts(counts));
  EXPECT_EQ(counts.workers, 1);
  EXPECT_EQ(counts.answersPrepared, 256u);
  EXPECT_EQ(opened.size(), 256u);
  for (const auto& [name, times] : opened) {
    EXPECT_EQ(times, 1) << name;
  }
}

// Candidates the scan reads itself because no worker had started them (here
// none may) are claimed from the queue, and the claims go with their
// directories once the scan has left them: nothing of a left directory stays
// queued for the workers.
TEST(LookAheadProgress, CandidatesTheScanClaimedLeaveTheQueueWithTheirDirectory) {
  Watchdog watchdog(60);
  SearchSession session;
  for (int i = 0; i < 40; ++i) {
    const std::string directory = "c/d" + std::to_string(i);
    session.tree.Write(directory + "/hit.txt", std::string(Needle));
    session.tree.Write(directory + "/miss.txt", "x");
  }
  ASSERT_NE(session.Start(), nullptr);
  session.Tick("TXT");
  ScopedProbe probe;
  probe.probe.holdAnswers = true;
  EXPECT_EQ(FindWith(session, 4, Needle, "D:\\c", Mode::Contents),
            Expected(session, "c", Mode::Contents, Needle));
  const platform::LookAheadCounts& counts = probe.probe.counts;
  SCOPED_TRACE(Counts(counts));
  EXPECT_EQ(counts.directoriesPrepared, 40u);
  EXPECT_EQ(counts.answersPrepared, 0u);
  EXPECT_EQ(counts.answersLeftToTheScan, 80u);
  EXPECT_EQ(counts.strayJobs, 0u);
}

// A candidate a worker cannot open (here: no descriptor left) has no answer
// of the worker's: the scan reads it itself and finds what it holds.
TEST(LookAheadProgress, ACandidateAWorkerCouldNotOpenIsReadByTheScan) {
  Watchdog watchdog(60);
  SearchSession session;
  for (int i = 0; i < 6; ++i) {
    session.tree.Write("u/d" + std::to_string(i) + "/hit.txt", std::string(Needle));
    session.tree.Write("u/d" + std::to_string(i) + "/miss.txt", "x");
  }
  ASSERT_NE(session.Start(), nullptr);
  session.Tick("TXT");
  ScopedProbe probe;
  probe.probe.holdAnswers = true;
  bool starved = false;
  // Once everything is listed, the workers answer with no descriptor to be
  // had; the limit is back before the scan reads.
  probe.probe.settled = [&] {
    if (starved) {
      return;
    }
    starved = true;
    const int lowest = open("/dev/null", O_RDONLY | O_CLOEXEC);
    ASSERT_GE(lowest, 0);
    close(lowest);
    const ScopedFileLimit limit(static_cast<rlim_t>(lowest));
    probe.probe.holdAnswers = false;
    probe.probe.wake();
    probe.probe.settle();
  };
  EXPECT_EQ(FindWith(session, 4, Needle, "D:\\u", Mode::Contents),
            Expected(session, "u", Mode::Contents, Needle));
  const platform::LookAheadCounts& counts = probe.probe.counts;
  SCOPED_TRACE(Counts(counts));
  EXPECT_TRUE(starved);
  EXPECT_EQ(counts.answersPrepared, 0u);
  EXPECT_EQ(counts.answersLeftToTheScan, 12u);
}

// A directory the workers listed that is then replaced by another directory
// of the same name (not a link: a real directory, moved in) is the new one
// to the scan: its listing and its files, not those the workers saw.
TEST(LookAheadProgress, ADirectoryReplacedAfterItsListingIsListedAnew) {
  Watchdog watchdog(60);
  SearchSession session;
  session.tree.Write("s/a/old.txt", std::string(Needle));
  session.tree.Write("s/b/kept.txt", std::string(Needle));
  session.tree.Write("spare/new.txt", std::string(Needle));
  session.tree.MakeDirectory("gone");
  ASSERT_NE(session.Start(), nullptr);
  session.Tick("TXT");
  for (const Mode mode : {Mode::Names, Mode::Contents}) {
    SCOPED_TRACE(mode == Mode::Names ? "by name" : "by contents");
    ScopedProbe probe;
    bool swapped = false;
    probe.probe.settled = [&] {
      if (!swapped) {
        swapped = true;
        ASSERT_EQ(rename((session.tree / "s/a").c_str(), (session.tree / "gone/a").c_str()), 0);
        ASSERT_EQ(rename((session.tree / "spare").c_str(), (session.tree / "s/a").c_str()), 0);
      }
    };
    const std::string_view text = mode == Mode::Names ? std::string_view("txt") : Needle;
    const Paths found = FindWith(session, 4, text, "D:\\s", mode);
    ASSERT_TRUE(swapped);
    EXPECT_EQ(found, Expected(session, "s", mode, text));
    EXPECT_EQ(probe.probe.counts.listedByScan, 1u) << Counts(probe.probe.counts);
    // Back as it was for the next round.
    ASSERT_EQ(rename((session.tree / "s/a").c_str(), (session.tree / "spare").c_str()), 0);
    ASSERT_EQ(rename((session.tree / "gone/a").c_str(), (session.tree / "s/a").c_str()), 0);
  }
}

// The workers read in chunks of 64 KiB and the scan in runs of blocks: a
// text across the end of a chunk or a run, by any number of bytes, is found
// by both, also when all but its last byte lies before the end.
TEST(LookAheadProgress, AWorkerFindsATextAcrossTheEndOfAChunk) {
  Watchdog watchdog(60);
  SearchSession session;
  const std::size_t length = Needle.size();
  std::vector<std::size_t> starts;
  for (const std::size_t end :
       {std::size_t{1024}, std::size_t{4096}, std::size_t{65536}, std::size_t{131072}}) {
    for (const std::size_t before : {std::size_t{1}, length / 2, length - 1, length}) {
      starts.push_back(end - before);
    }
  }
  for (const std::size_t start : starts) {
    std::string contents(140000, '.');
    contents.replace(start, length, Needle);
    session.tree.Write("k/at" + std::to_string(start) + ".txt", contents);
  }
  ASSERT_NE(session.Start(), nullptr);
  session.Tick("TXT");
  const Paths expected = Expected(session, "k", Mode::Contents, Needle);
  ASSERT_EQ(expected.size(), starts.size());
  for (const int threads : {1, 4}) {
    SCOPED_TRACE(std::to_string(threads) + " threads");
    ScopedProbe probe;
    EXPECT_EQ(FindWith(session, threads, Needle, "D:\\k", Mode::Contents), expected);
    if (threads > 1) {
      EXPECT_EQ(probe.probe.counts.answersPrepared, starts.size()) << Counts(probe.probe.counts);
    }
  }
}

// Candidates that are not in memory (a cold disk) are opened together and
// read afterwards: their answers are the scan's, and they are still the
// workers' to give.
TEST(LookAheadProgress, CandidatesNotInMemoryAreAnsweredAheadAsTheScanAnswersThem) {
  Watchdog watchdog(60);
  SearchSession session;
  std::vector<std::string> files;
  for (int i = 0; i < 8; ++i) {
    std::string contents(100000, '.');
    // Hits in the first chunk and past it; every other file misses.
    if (i % 2 == 0) {
      contents.replace(i < 4 ? 10 : 90000, Needle.size(), Needle);
    }
    files.push_back(session.tree.Write("m/f" + std::to_string(i) + ".txt", contents));
  }
  ASSERT_NE(session.Start(), nullptr);
  session.Tick("TXT");
  const Paths expected = Expected(session, "m", Mode::Contents, Needle);
  ASSERT_EQ(expected.size(), 4u);
  // Out of the page cache: written back, then dropped.
  for (const std::string& path : files) {
    const platform::UniqueFd file(open(path.c_str(), O_RDONLY | O_CLOEXEC));
    ASSERT_TRUE(file.IsOpen());
    ASSERT_EQ(fsync(file.Get()), 0);
    ASSERT_EQ(posix_fadvise(file.Get(), 0, 0, POSIX_FADV_DONTNEED), 0);
    void* map = mmap(nullptr, 100000, PROT_READ, MAP_SHARED, file.Get(), 0);
    ASSERT_NE(map, MAP_FAILED);
    std::vector<unsigned char> resident((100000 + 4095) / 4096);
    ASSERT_EQ(mincore(map, 100000, resident.data()), 0);
    munmap(map, 100000);
    if (std::any_of(resident.begin(), resident.end(),
                    [](unsigned char page) { return page & 1; })) {
      GTEST_SKIP() << "this file system keeps " << path << " in memory";
    }
  }
  ScopedProbe probe;
  EXPECT_EQ(FindWith(session, 4, Needle, "D:\\m", Mode::Contents), expected);
  EXPECT_EQ(probe.probe.counts.answersPrepared, files.size()) << Counts(probe.probe.counts);
}
