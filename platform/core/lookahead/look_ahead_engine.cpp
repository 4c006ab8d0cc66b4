// The look-ahead's job queue and workers, served in the scan's order.

#include "platform/core/lookahead/look_ahead_engine.h"

#include <fcntl.h>
#include <malloc.h>
#include <pthread.h>
#include <sched.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <charconv>
#include <cstdio>
#include <limits>
#include <memory>
#include <new>
#include <utility>

#include "platform/core/disk/directory_listing.h"
#include "platform/core/disk/dos_path.h"
#include "platform/core/disk/drives.h"
#include "platform/core/disk/file_attributes.h"
#include "platform/core/disk/file_reader.h"
#include "platform/core/disk/scan_pulse.h"

namespace platform {

namespace {

// Directories held open ahead of the scan at the most, whatever the budget.
// Those the scan has left count until a worker has closed them.
constexpr std::size_t MaxLiveNodes = 256;
// Entries held in prepared listings at once.
constexpr std::size_t MaxLiveEntries = 1 << 18;
// Directories that must be free before workers held back by the bounds go on.
constexpr std::size_t RoomForBatch = 32;
// Directories the scan leaves before it hands them back to the workers.
constexpr std::size_t LeftBatch = 16;
// A directory with this share of the entries held is handed back as soon
// as it is left.
constexpr std::size_t WideShare = 64;
// Looks at a job under way before the GUI thread sleeps until it ends.
constexpr int SpinsBeforeSleep = 200;
// Descriptors kept out of the budget for the scan's own levels and listings
// and for the program; the look-ahead has half of what is free beyond them.
constexpr std::size_t ScanReserve = 24;
// Below this budget the look-ahead would only take turns with the scan.
constexpr std::size_t LeastBudget = 16;
// The C library's heaps for the whole process at the most: by default each
// worker gets one of its own, which keeps the room its wide listings took,
// so memory grows with the thread count.
constexpr int HeapArenas = 8;
// A worker's stack: its buffers are on the heap, so a small one does, and
// many workers fit where address space is limited.
constexpr std::size_t WorkerStackBytes = 256 * 1024;
// How long the end of a search waits for the workers to end: those between
// two reads end at once; one stuck in a read is not waited for (giving back
// waits ten times as long for their files).
constexpr auto EndWait = std::chrono::milliseconds(100);
// How long a probe's settle lets every worker stay parked while a job waits
// before it takes the wake-up for lost: a woken worker is on its way sooner.
constexpr auto LostWakeUp = std::chrono::seconds(2);
// Jobs in a row that did not wait before the workers beyond one per
// processor go aside again.
constexpr std::size_t CalmJobs = 256;
// A job that waited adds this to a score that each job that did not takes
// one from; the workers beyond join in at WidenScore. So a wait now and
// then (a page fault behind a lock, a journal write) changes nothing, and
// a disk or network that keeps the jobs waiting does at the second wait.
constexpr std::size_t WaitScore = 4;
constexpr std::size_t WidenScore = 2 * WaitScore;

// Workers ranked below this list directories (and answer too); those above
// only read candidates, each in a table of descriptors of its own, since
// the openings and closings of many threads in the one table of the process
// queue for its lock. Five keep ahead of ten readers on a hot tree and on a
// cold one.
constexpr int Listers = 5;

// Set in a thread whose table of descriptors is its own: the process's
// descriptors are no longer to be closed there.
thread_local bool ownTable = false;

// ThreadSanitizer follows descriptors by their numbers across the process,
// so it would take the same number in two tables for one descriptor: there
// every worker stays in the process's table.
#if defined(__SANITIZE_THREAD__)
#define SEEKPAD_OWN_TABLES 0
#elif defined(__has_feature)
#if __has_feature(thread_sanitizer)
#define SEEKPAD_OWN_TABLES 0
#endif
#endif
#ifndef SEEKPAD_OWN_TABLES
#define SEEKPAD_OWN_TABLES 1
#endif

// Gives the calling thread a table of descriptors of its own holding none
// but the standard three, and its directory under /proc for reopening.
bool OwnDescriptorTable() {
  if (!SEEKPAD_OWN_TABLES || unshare(CLONE_FILES) != 0) {
    return false;
  }
  ownTable = true;
  // The copies of the process's descriptors go: a pipe's end held here
  // would keep its reader waiting.
  if (close_range(3, ~0U, 0) != 0) {
    for (int fd = 3; fd < 1024; ++fd) {
      close(fd);
    }
  }
  // Without it the reopening looks the name up again (see OpenRegularFile).
  UseThreadDescriptorTable(open("/proc/thread-self/fd", O_PATH | O_DIRECTORY | O_CLOEXEC));
  return true;
}

// Descriptors of the process's table let go of in a thread with a table of
// its own, closed on the GUI thread when the next look-ahead starts.
struct Orphans {
  std::mutex mutex;
  std::vector<SharedFd> fds;
};
Orphans& TheOrphans() {
  static auto* orphans = new Orphans;
  return *orphans;
}

void KeepForTheProcess(SharedFd fd) {
  Orphans& orphans = TheOrphans();
  std::lock_guard guard(orphans.mutex);
  try {
    orphans.fds.push_back(std::move(fd));
  } catch (const std::bad_alloc&) {
    // Left open rather than closing another descriptor of this table.
    static_cast<void>(new (std::nothrow) SharedFd(std::move(fd)));
  }
}

void CloseOrphans() {
  std::vector<SharedFd> fds;
  Orphans& orphans = TheOrphans();
  {
    std::lock_guard guard(orphans.mutex);
    fds.swap(orphans.fds);
  }
}

// The waits of the calling thread so far that it chose (for the disk, the
// network, a lock of the kernel's), unlike being put aside for another
// thread, which a busy processor does.
long ThreadWaits() {
  rusage usage{};
  return getrusage(RUSAGE_THREAD, &usage) == 0 ? usage.ru_nvcsw : 0;
}

// Of those, the ones a worker made waiting for room for a wide listing:
// they say nothing of the disk.
thread_local long roomWaits = 0;

// A job waited for the disk or the network when it made a wait of its own
// and took at least this long: a wait for a lock of the kernel's or of the
// allocator is far shorter than a read that goes to a disk or over a link.
constexpr auto SlowJob = std::chrono::microseconds(500);

// Where a job's waits are looked at: its waits and its time so far.
struct JobWatch {
  explicit JobWatch(bool watch)
      : on(watch),
        waits(watch ? ThreadWaits() : 0),
        start(watch ? std::chrono::steady_clock::now() : std::chrono::steady_clock::time_point()) {}
  // Whether it waited, `excused` of its waits aside.
  bool Waited(long excused = 0) const {
    return on && ThreadWaits() - waits > excused &&
           std::chrono::steady_clock::now() - start >= SlowJob;
  }
  bool on;
  long waits;
  std::chrono::steady_clock::time_point start;
};

// The descriptors open in the process now.
std::size_t OpenDescriptors() {
  UniqueFd directory(open("/proc/self/fd", O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (!directory.IsOpen()) {
    // No /proc: every descriptor below a first free one is taken as open.
    UniqueFd probe(open("/", O_PATH | O_CLOEXEC));
    return probe.IsOpen() ? static_cast<std::size_t>(probe.Get()) : 0;
  }
  DirectoryListing listing(directory.Get());
  std::size_t count = 0;
  DirectoryListing::Entry entry;
  while (listing.Next(&entry)) {
    if (entry.name != "." && entry.name != "..") {
      ++count;
    }
  }
  // The listing's own descriptor is no one else's.
  return count > 0 ? count - 1 : 0;
}

// How many workers the address space leaves room for: where it is limited
// (ulimit -v), a worker's stack, buffers and the heap arena the C library
// reserves for a thread take at most half of what is left, the rest stays
// the program's.
int WorkersInAddressSpace() {
  rlimit limit{};
  if (getrlimit(RLIMIT_AS, &limit) != 0 || limit.rlim_cur == RLIM_INFINITY) {
    return std::numeric_limits<int>::max();
  }
  // The first field of statm: the pages mapped now.
  UniqueFd statm(open("/proc/self/statm", O_RDONLY | O_CLOEXEC));
  std::array<char, 64> text{};
  std::size_t pages = 0;
  if (!statm.IsOpen() || ReadSome(statm.Get(), std::span(text.data(), text.size() - 1)) <= 0 ||
      std::from_chars(text.data(), text.data() + text.size(), pages).ec != std::errc()) {
    return 0;
  }
  const std::size_t mapped = pages * static_cast<std::size_t>(sysconf(_SC_PAGESIZE));
  const std::size_t allowed = static_cast<std::size_t>(limit.rlim_cur);
  if (allowed <= mapped) {
    return 0;
  }
  constexpr std::size_t ArenaBytes = std::size_t{64} << 20;
  constexpr std::size_t PerWorker = WorkerStackBytes + ArenaBytes + (std::size_t{128} << 10);
  return static_cast<int>(std::min<std::size_t>((allowed - mapped) / 2 / PerWorker, 64));
}

}  // namespace

// A raw listing and a file chunk with room for the bytes carried over from
// the previous chunk.
struct LookAheadEngine::WorkerBuffers {
  DirectoryListing raw;
  std::array<unsigned char, MaxContentsOverlap + ContentsChunkSize> chunk;
  // Whether its worker took a job in this search (tests).
  std::atomic<bool> worked = false;
};

// Kept from search to search, so that the nodes, their listings and the
// read buffers are not allocated again (the job queues still allocate one
// element a job). A search shares it with the workers of an earlier one
// that are still ending.
struct LookAheadEngine::Storage {
  std::mutex mutex;
  std::vector<std::unique_ptr<Node>> freeNodes;
  std::vector<std::unique_ptr<WorkerBuffers>> buffers;
};

LookAheadEngine::Storage& LookAheadEngine::TheStorage() {
  static auto* storage = new Storage;
  return *storage;
}

bool LookAheadEngine::ScanOrder::operator()(const Job& a, const Job& b) const {
  const std::vector<std::uint32_t>& ka = a.node->key;
  const std::vector<std::uint32_t>& kb = b.node->key;
  const std::size_t la = ka.size() + 1;
  const std::size_t lb = kb.size() + 1;
  for (std::size_t i = 0; i < std::min(la, lb); ++i) {
    const std::uint32_t x = i < ka.size() ? ka[i] : a.index;
    const std::uint32_t y = i < kb.size() ? kb[i] : b.index;
    if (x != y) {
      return x < y;
    }
  }
  return la < lb;
}

int LookAheadEngine::UsableProcessors() {
  long usable = sysconf(_SC_NPROCESSORS_ONLN);
  cpu_set_t allowed;
  if (sched_getaffinity(0, sizeof allowed, &allowed) == 0) {
    usable = std::min<long>(usable, CPU_COUNT(&allowed));
  }
  return static_cast<int>(std::clamp<long>(usable, 1, std::numeric_limits<int>::max()));
}

std::size_t LookAheadEngine::DescriptorBudget() {
  rlimit limit{};
  if (getrlimit(RLIMIT_NOFILE, &limit) != 0) {
    return 0;
  }
  const std::size_t soft = limit.rlim_cur == RLIM_INFINITY
                               ? std::size_t{1} << 20
                               : static_cast<std::size_t>(limit.rlim_cur);
  const std::size_t used = OpenDescriptors() + ScanReserve;
  return soft > used ? (soft - used) / 2 : 0;
}

std::shared_ptr<LookAheadEngine> LookAheadEngine::Start(int threads,
                                                        std::optional<ContentsQuestion> question,
                                                        std::size_t descriptors) {
  // What readers of earlier searches let go of is closed here, in the
  // process's own table.
  CloseOrphans();
  if (const LookAheadProbe* probe = TheLookAheadProbe(); probe != nullptr && probe->workers > 0) {
    threads = probe->workers;
  }
  if (descriptors < LeastBudget || threads < 1) {
    return nullptr;
  }
  // Before the first worker takes memory of its own.
  static const bool arenasLimited = mallopt(M_ARENA_MAX, HeapArenas) == 1;
  static_cast<void>(arenasLimited);
  // Whatever cannot be had (memory, a thread) leaves the scan to itself.
  std::shared_ptr<LookAheadEngine> engine;
  try {
    engine = std::make_shared<LookAheadEngine>(std::move(question), descriptors);
    Storage& storage = TheStorage();
    std::lock_guard guard(storage.mutex);
    engine->buffers_.reserve(static_cast<std::size_t>(threads) + 1);
    while (engine->buffers_.size() < static_cast<std::size_t>(threads) + 1) {
      if (storage.buffers.empty()) {
        // Not cleared: a worker that never takes a job never touches them.
        storage.buffers.push_back(std::unique_ptr<WorkerBuffers>(new WorkerBuffers));
      }
      engine->buffers_.push_back(storage.buffers.back().release());
      storage.buffers.pop_back();
      engine->buffers_.back()->worked.store(false);
    }
  } catch (const std::bad_alloc&) {
    return nullptr;
  }
  // The start directory is listed here, as its search would list it; its
  // subdirectories and files are then the workers' first jobs.
  const int current = CurrentDirectoryDescriptor();
  if (current < 0) {
    return nullptr;
  }
  {
    BriefLockHold hold(engine->lock_);
    Node* root = engine->NewNode();
    if (root == nullptr) {
      return nullptr;
    }
    root->dosLength = CurrentDirectoryLength();
    if (!engine->List(*root, current, nullptr, engine->buffers_[0]->raw)) {
      engine->Recycle(root);
      return nullptr;
    }
    root->levelId = CurrentDirectoryId();
    engine->liveEntries_ += root->listing.entries.size();
    engine->mostLiveEntries_ = engine->liveEntries_;
    engine->stack_.push_back(root);
    engine->Publish(*root);
  }
  threads = std::min(threads, WorkersInAddressSpace());
  {
    const LookAheadProbe* probe = engine->probe_;
    const int processors =
        probe != nullptr && probe->processors > 0 ? probe->processors : UsableProcessors();
    BriefLockHold hold(engine->lock_);
    engine->processorsAllowed_ = std::min(threads, processors);
    engine->allowed_ = engine->processorsAllowed_;
    engine->allAllowed_ = threads;
  }
  engine->StartWorkers(threads, engine);
  if (engine->workers_ == 0) {
    return nullptr;
  }
  {
    // Ranks that could not be started take no job.
    BriefLockHold hold(engine->lock_);
    engine->allAllowed_ = engine->workers_;
    engine->processorsAllowed_ = std::min(engine->processorsAllowed_, engine->workers_);
    engine->allowed_ = std::min(engine->allowed_, engine->workers_);
  }
  engine->counts_.workers = engine->workers_;
  if (LookAheadProbe* probe = engine->probe_) {
    LookAheadEngine* running = engine.get();
    probe->wake = [running] {
      { BriefLockHold hold(running->lock_); }
      running->work_.notify_all();
      running->readWork_.notify_all();
      running->aside_.notify_all();
    };
    probe->settle = [running] { running->Settle(); };
  }
  return engine;
}

LookAheadEngine::LookAheadEngine(std::optional<ContentsQuestion> question, std::size_t descriptors)
    : question_(std::move(question)),
      mounts_(VirtualMounts::Instance()),
      running_(std::make_shared<Running>()),
      probe_(TheLookAheadProbe()) {
  if (question_ && question_->overlap > MaxContentsOverlap) {
    question_.reset();
  }
  BriefLockHold hold(lock_);
  maxEntries_ =
      probe_ != nullptr && probe_->listedEntries > 0 ? probe_->listedEntries : MaxLiveEntries;
  wideListing_ = maxEntries_ / WideShare;
  partEntries_ = probe_ != nullptr && probe_->partEntries > 0
                     ? probe_->partEntries
                     : std::numeric_limits<std::size_t>::max();
  // Files open at once take half the budget, as each is open twice for a
  // moment (looked at before it is opened for reading): the answers want
  // as many at once as there are workers, more than the directories ahead.
  // Directories take the rest, and all of it where no file is read.
  maxFiles_ = question_ ? std::max<std::size_t>(1, descriptors / 4) : 0;
  maxNodes_ = std::min(MaxLiveNodes, descriptors - 2 * maxFiles_);
  // Where few files may be open, many listings at once would keep a slow
  // file system too busy to answer them (a share serves a few requests at a
  // time): the listings under way stay below half the files.
  maxListings_ =
      question_ ? std::max<std::size_t>(2, maxFiles_ / 2) : std::numeric_limits<std::size_t>::max();
  // Left directories are handed back in batches; no growing on the GUI
  // thread meanwhile.
  leftBatch_ = std::clamp<std::size_t>(maxNodes_ / 4, 1, LeftBatch);
  leaving_.reserve(8 * LeftBatch + 1);
}

void LookAheadEngine::StartWorkers(int threads, const std::shared_ptr<LookAheadEngine>& self) {
  pthread_attr_t attributes;
  if (pthread_attr_init(&attributes) != 0) {
    return;
  }
  pthread_attr_setstacksize(&attributes, WorkerStackBytes);
  try {
    threads_.reserve(static_cast<std::size_t>(threads));
  } catch (const std::bad_alloc&) {
    threads = 0;
  }
  struct Launch {
    std::shared_ptr<LookAheadEngine> engine;
    std::shared_ptr<Running> running;
    WorkerBuffers* buffers;
    int rank;
  };
  for (int i = 0; i < threads; ++i) {
    auto* launch =
        new (std::nothrow) Launch{self, running_, buffers_[static_cast<std::size_t>(i) + 1], i};
    if (launch == nullptr) {
      break;
    }
    {
      std::lock_guard guard(running_->mutex);
      ++running_->count;
    }
    pthread_t thread;
    const int failed = pthread_create(
        &thread, &attributes,
        [](void* argument) -> void* {
          std::unique_ptr<Launch> owned(static_cast<Launch*>(argument));
          // Named, so that a profile or a debugger tells the workers apart.
          pthread_setname_np(pthread_self(), "seekpad-worker");
          owned->engine->Work(*owned->buffers, owned->rank);
          // The engine ends with the last of the workers and the search to
          // let go of it: on the GUI thread unless a worker is late.
          owned->engine.reset();
          std::lock_guard guard(owned->running->mutex);
          --owned->running->count;
          owned->running->ended.notify_all();
          return nullptr;
        },
        launch);
    if (failed != 0) {
      // No more threads to be had: the workers started do the work.
      delete launch;
      std::lock_guard guard(running_->mutex);
      --running_->count;
      break;
    }
    threads_.push_back(thread);
    ++workers_;
  }
  pthread_attr_destroy(&attributes);
  if (workers_ == 0) {
    Stop();
  }
}

void LookAheadEngine::Stop() {
  {
    BriefLockHold hold(lock_);
    stopping_ = true;
    readNoMore_ = true;
  }
  if (probe_ != nullptr) {
    probe_->holdListings.store(false);
    probe_->holdListings.notify_all();
  }
  work_.notify_all();
  readWork_.notify_all();
  aside_.notify_all();
  room_.notify_all();
  bool ended = false;
  {
    std::unique_lock guard(running_->mutex);
    ended = running_->ended.wait_for(guard, EndWait, [this] { return running_->count == 0; });
  }
  // Joined, the workers are gone from the process when the search ends.
  for (const pthread_t thread : threads_) {
    if (ended) {
      pthread_join(thread, nullptr);
    } else {
      pthread_detach(thread);
    }
  }
  threads_.clear();
  if (probe_ != nullptr) {
    BriefLockHold hold(lock_);
    for (const std::set<Job, ScanOrder>* queue : {&listings_, &answers_}) {
      for (const Job& job : *queue) {
        counts_.strayJobs += !IsLive(job.node) || job.node->left ? 1 : 0;
      }
    }
    counts_.workersAtWork = static_cast<int>(
        std::count_if(buffers_.begin() + 1, buffers_.end(),
                      [](const WorkerBuffers* buffers) { return buffers->worked.load(); }));
    counts_.mostListedEntries = mostLiveEntries_;
    probe_->counts = counts_;
    probe_->wake = nullptr;
    probe_->settle = nullptr;
  }
}

LookAheadEngine::~LookAheadEngine() {
  BriefLockHold hold(lock_);
  listings_.clear();
  answers_.clear();
  stack_.clear();
  leaving_.clear();
  retiring_.clear();
  while (!live_.empty()) {
    Recycle(live_.back());
  }
  if (ownTable) {
    for (SharedFd& fd : closing_) {
      KeepForTheProcess(std::move(fd));
    }
  }
  closing_.clear();
  Storage& storage = TheStorage();
  std::lock_guard guard(storage.mutex);
  for (WorkerBuffers* buffers : buffers_) {
    std::unique_ptr<WorkerBuffers> owned(buffers);
    try {
      storage.buffers.push_back(std::move(owned));
    } catch (const std::bad_alloc&) {
      // Freed instead of kept.
    }
  }
}

PreparedDirectory LookAheadEngine::TakeDirectory(const ScanCursor& cursor, std::uint64_t childId) {
  if (probe_ != nullptr) {
    Settle();
  }
  // The scan's own listing unless the workers' is taken below.
  ++counts_.listedByScan;
  const std::optional<std::uint32_t> index = CursorIndex(cursor);
  if (!index) {
    return {};
  }
  Node* top = stack_.back();
  const PreparedListing::Entry& entry = top->listing.entries[*index];
  if ((entry.attributes & FA_DIREC) == 0) {
    return {};
  }
  std::atomic<State>& state = top->states[*index];
  State now = state.load(std::memory_order_acquire);
  bool byWorker = true;
  if (now == State::Queued) {
    BriefLockHold hold(lock_);
    if (state.load() == State::Queued) {
      listings_.erase({top, *index});
      if (live_.size() + closing_.size() >= maxNodes_) {
        // No room in the budget: the scan's own opening does.
        state.store(State::Failed);
        return {};
      }
      // Not started yet: listed here and now rather than waited for.
      state.store(State::Running);
      ++top->busy;
      byWorker = false;
      Run({top, *index}, *buffers_[0], true);
    }
  } else if (now == State::Running) {
    BriefLockHold hold(lock_);
    Want(top->children[*index]);
  }
  now = WaitWhileRunning(state);
  // The child is retired only with its parent, which the scan is in.
  Node* child = top->children[*index];
  if (now != State::Ready || child == nullptr) {
    return {};
  }
  // A directory removed or replaced since it was listed is left to the
  // scan's own descent, which then meets what is there now.
  struct stat status;
  if (fstatat(top->fd.Get(), top->listing.CName(entry), &status, AT_SYMLINK_NOFOLLOW) != 0 ||
      !S_ISDIR(status.st_mode) || status.st_dev != child->device || status.st_ino != child->inode) {
    return {};
  }
  // The caller's level shares the descriptor while the scan is in the
  // directory; the workers go on reading it meanwhile.
  if (byWorker) {
    --counts_.listedByScan;
    ++counts_.directoriesPrepared;
  }
  child->levelId = childId;
  stack_.push_back(child);
  return {child->fd, child->device, child->inode};
}

const PreparedListing* LookAheadEngine::TakeListing(std::uint64_t directoryId) {
  if (probe_ != nullptr) {
    Settle();
  }
  if (stack_.empty()) {
    return nullptr;
  }
  Node* top = stack_.back();
  if (top->levelId != directoryId || top->taken) {
    return nullptr;
  }
  top->taken = true;
  ++counts_.listingsTaken;
  return &top->listing;
}

void LookAheadEngine::Left(std::uint64_t directoryId) {
  if (stack_.empty() || stack_.back()->levelId != directoryId) {
    return;
  }
  Node* node = stack_.back();
  stack_.pop_back();
  HandBack(node);
}

const PreparedListing* LookAheadEngine::TakeNextPart(std::uint64_t directoryId) {
  if (probe_ != nullptr) {
    Settle();
  }
  if (stack_.empty() || stack_.back()->levelId != directoryId || !stack_.back()->taken) {
    return nullptr;
  }
  Node* top = stack_.back();
  if (!top->listing.rest) {
    return nullptr;
  }
  // Read by the scan itself unless the workers' part is taken below.
  ++counts_.partsLeftToTheScan;
  const auto end = static_cast<std::uint32_t>(top->listing.entries.size());
  std::atomic<State>& state = top->nextPartState;
  State now = state.load(std::memory_order_acquire);
  {
    BriefLockHold hold(lock_);
    if (state.load() == State::Queued) {
      listings_.erase({top, end});
      if (live_.size() + closing_.size() >= maxNodes_) {
        // No room in the budget: the scan reads the rest itself.
        state.store(State::Failed);
        return nullptr;
      }
      // Not started yet: listed here and now rather than waited for.
      state.store(State::Running);
      ++top->busy;
      ++counts_.listedByScan;
      Run({top, end}, *buffers_[0], true);
    } else if (now == State::Running) {
      Want(top->nextPart);
    }
  }
  now = WaitWhileRunning(state);
  Node* part = top->nextPart;
  if (now != State::Ready || part == nullptr) {
    return nullptr;
  }
  // The part takes the place of the one before on the scan's stack; that
  // one is done with, as a directory left.
  {
    BriefLockHold hold(lock_);
    Detach(part);
  }
  part->levelId = top->levelId;
  part->taken = true;
  stack_.back() = part;
  --counts_.partsLeftToTheScan;
  ++counts_.listingsTaken;
  HandBack(top);
  return &part->listing;
}

void LookAheadEngine::Want(Node* listing) {
  if (listing != nullptr && !listing->wanted) {
    listing->wanted = true;
    WakeRoomWaiters();
  }
}

void LookAheadEngine::WakeRoomWaiters() {
  if (roomWaiters_.load() > 0) {
    room_.notify_all();
  }
}

void LookAheadEngine::Detach(Node* node) {
  if (Node* parent = node->parent; parent != nullptr) {
    if (parent->nextPart == node) {
      parent->nextPart = nullptr;
    } else if (node->index < parent->children.size() && parent->children[node->index] == node) {
      parent->children[node->index] = nullptr;
    }
  }
  node->parent = nullptr;
}

void LookAheadEngine::HandBack(Node* node) {
  leaving_.push_back(node);
  // Handed to the workers in batches, and only when the lock is free,
  // unless many have gathered: the scan should not wait for the workers
  // here, nor spend its time closing what they opened. The batch counts
  // against the budget, and once the scan ran short each goes at once, as
  // does a wide directory, whose entries would hold the listings back.
  if (leaving_.size() < leftBatch_ && leaving_.back()->listing.entries.size() < wideListing_) {
    return;
  }
  if (!lock_.try_lock()) {
    if (leaving_.size() < 8 * leftBatch_) {
      return;
    }
    lock_.lock();
  }
  try {
    retiring_.insert(retiring_.end(), leaving_.begin(), leaving_.end());
    leaving_.clear();
  } catch (const std::bad_alloc&) {
    // Kept for the next batch.
  }
  if (retiring_.size() <= 4 * leftBatch_) {
    if (idle_ > 0) {
      work_.notify_one();
    }
    lock_.unlock();
    return;
  }
  // The workers are behind (a busy machine): what they hold is let go here,
  // so that it stays within the budget.
  for (Node* retired : retiring_) {
    Retire(retired);
  }
  retiring_.clear();
  std::vector<SharedFd> closing;
  closing.swap(closing_);
  lock_.unlock();
}

PreparedAnswer LookAheadEngine::TakeAnswer(const ScanCursor& cursor, std::string_view key) {
  if (probe_ != nullptr) {
    Settle();
  }
  // Read by the scan itself unless a worker's answer is taken below.
  ++counts_.answersLeftToTheScan;
  if (!question_ || question_->key != key) {
    return PreparedAnswer::Unknown;
  }
  const std::optional<std::uint32_t> index = CursorIndex(cursor);
  if (!index) {
    return PreparedAnswer::Unknown;
  }
  Node* top = stack_.back();
  std::atomic<State>& state = top->states[*index];
  State now = state.load(std::memory_order_acquire);
  // Not started: the scan reads the file itself, and no worker will.
  if (now == State::Queued && state.compare_exchange_strong(now, State::Claimed)) {
    return PreparedAnswer::Unknown;
  }
  now = WaitWhileRunning(state);
  if (now != State::Holds && now != State::Lacks) {
    return PreparedAnswer::Unknown;
  }
  --counts_.answersLeftToTheScan;
  ++counts_.answersPrepared;
  return now == State::Holds ? PreparedAnswer::Holds : PreparedAnswer::Lacks;
}

std::optional<std::uint32_t> LookAheadEngine::CursorIndex(const ScanCursor& cursor) const {
  if (stack_.empty() || cursor.preparedIndex == ScanCursor::NotPrepared) {
    return std::nullopt;
  }
  const Node* top = stack_.back();
  if (cursor.directoryId == 0 || top->levelId != cursor.directoryId || !top->taken ||
      cursor.preparedIndex >= top->listing.entries.size() ||
      top->listing.Name(top->listing.entries[cursor.preparedIndex]) != cursor.name) {
    return std::nullopt;
  }
  return static_cast<std::uint32_t>(cursor.preparedIndex);
}

LookAheadEngine::State LookAheadEngine::WaitWhileRunning(std::atomic<State>& state) {
  State now = state.load();
  if (now != State::Running) {
    return now;
  }
  for (int spin = 0; spin < SpinsBeforeSleep && (now = state.load()) == State::Running; ++spin) {
    std::this_thread::yield();
  }
  if (now != State::Running) {
    return now;
  }
  waitingFor_.store(&state);
  while ((now = state.load()) == State::Running) {
    WaitPulsing(state, State::Running);
  }
  waitingFor_.store(nullptr);
  return now;
}

void LookAheadEngine::WakeWorkers() {
  // Readers for the answers first; the other workers for the rest.
  const std::size_t answers = (queuedAnswers_ + AnswersAtOnce - 1) / AnswersAtOnce;
  const std::size_t readers = std::min(answers, idleReaders_);
  for (std::size_t i = 0; i < readers; ++i) {
    readWork_.notify_one();
  }
  const std::size_t jobs = listings_.size() + answers - readers;
  for (std::size_t i = 0; i < std::min<std::size_t>(jobs, idle_); ++i) {
    work_.notify_one();
  }
}

void LookAheadEngine::NoteWaits(bool waited) {
  if (waited) {
    calmJobs_ = 0;
    waitScore_ += WaitScore;
    if (waitScore_ >= WidenScore && allowed_ < allAllowed_) {
      allowed_ = allAllowed_;
      aside_.notify_all();
    }
    return;
  }
  waitScore_ -= waitScore_ > 0 ? 1 : 0;
  if (allowed_ > processorsAllowed_ && ++calmJobs_ >= CalmJobs) {
    allowed_ = processorsAllowed_;
    // Those ranked beyond go aside rather than take the next wake-up.
    work_.notify_all();
    readWork_.notify_all();
  }
}

void LookAheadEngine::Work(WorkerBuffers& buffers, int rank) {
  // A reader of candidates only, with a table of descriptors of its own, so
  // that its openings and closings never queue for the process's table.
  const bool reader = question_ && rank >= Listers && OwnDescriptorTable();
  BriefLockHold hold(lock_);
  readers_ += reader ? 1 : 0;
  std::array<Job, AnswersAtOnce> jobs;
  std::vector<SharedFd> closing;
  while (!stopping_) {
    if (rank >= allowed_) {
      ++asideIdle_;
      aside_.wait(hold);
      --asideIdle_;
      continue;
    }
    // Descriptors of recycled directories are closed at once, not kept until
    // the next batch the scan hands back; not by a reader, whose table is
    // another.
    if (!reader && (!retiring_.empty() || !closing_.empty())) {
      for (Node* node : retiring_) {
        Retire(node);
      }
      retiring_.clear();
      closing.swap(closing_);
      // Workers held back by the bounds go on once there is room for a batch.
      if (idle_ > 0 && !listings_.empty() && live_.size() + RoomForBatch <= maxNodes_ &&
          liveEntries_ + RoomForBatch * 64 <= maxEntries_) {
        WakeWorkers();
      }
      hold.unlock();
      closing.clear();
      hold.lock();
      continue;
    }
    const std::size_t count = Pick(jobs, reader);
    if (count == 0) {
      ++(reader ? idleReaders_ : idle_);
      (reader ? readWork_ : work_).wait(hold);
      --(reader ? idleReaders_ : idle_);
      continue;
    }
    if (!buffers.worked.load(std::memory_order_relaxed)) {
      buffers.worked.store(true, std::memory_order_relaxed);
    }
    if (const Node* node = jobs[0].node;
        jobs[0].index >= node->listing.entries.size() ||
        (node->listing.entries[jobs[0].index].attributes & FA_DIREC) != 0) {
      if (probe_ != nullptr && probe_->holdListings.load()) {
        hold.unlock();
        HoldListing();
        hold.lock();
      }
      Run(jobs[0], buffers);
    } else {
      Answer(std::span<const Job>(jobs.data(), count), buffers, reader);
    }
  }
}

std::size_t LookAheadEngine::Pick(std::array<Job, AnswersAtOnce>& jobs, bool answersOnly) {
  for (;;) {
    // Directories recycled but not closed yet still count.
    const bool listingAllowed = !answersOnly && !listings_.empty() &&
                                live_.size() + closing_.size() < maxNodes_ &&
                                liveEntries_ < maxEntries_ && listingsRunning_ < maxListings_;
    const bool answerAllowed = !answers_.empty() && question_ && openFiles_ < maxFiles_ &&
                               !Capped() && (probe_ == nullptr || !probe_->holdAnswers.load());
    // Where readers answer, the others list first.
    if (listingAllowed &&
        (!answerAllowed || readers_ > 0 || ScanOrder()(*listings_.begin(), *answers_.begin()))) {
      const Job job = *listings_.begin();
      listings_.erase(listings_.begin());
      State queued = State::Queued;
      if (!job.node->StateOf(job.index).compare_exchange_strong(queued, State::Running)) {
        continue;
      }
      ++job.node->busy;
      jobs[0] = job;
      return 1;
    }
    if (!answerAllowed) {
      return 0;
    }
    std::size_t count = 0;
    Node* node = answers_.begin()->node;
    std::uint32_t index = answers_.begin()->index;
    answers_.erase(answers_.begin());
    node->answerCursor = Node::NoCursor;
    const std::size_t batch = MoreWorkersThanProcessors() ? AnswersAtOnceAmongMore : jobs.size();
    const std::size_t most = std::min(batch, maxFiles_ - openFiles_);
    for (; count < most && index < node->states.size(); ++index) {
      // A file the scan has claimed is not read here.
      State queued = State::Queued;
      if ((node->listing.entries[index].attributes & FA_DIREC) == 0 &&
          node->states[index].compare_exchange_strong(queued, State::Running)) {
        jobs[count++] = {node, index};
      }
    }
    queuedAnswers_ -= std::min(queuedAnswers_, count);
    node->queuedAnswers -= std::min(node->queuedAnswers, count);
    // Candidates left out here for want of room in the queue are read by
    // the scan, as any that no worker has started.
    QueueAnswers(*node, index);
    if (count == 0) {
      continue;
    }
    node->busy += static_cast<int>(count);
    openFiles_ += count;
    return count;
  }
}

void LookAheadEngine::Run(const Job& job, WorkerBuffers& buffers, bool forScan) {
  Node* node = job.node;
  // A subdirectory, or past the entries the next part of this directory.
  const bool part = job.index >= node->listing.entries.size();
  std::atomic<State>& state = node->StateOf(job.index);
  ++listingsRunning_;
  Node* child = NewNode();
  if (child != nullptr) {
    try {
      child->key = node->key;
      child->key.push_back(job.index);
    } catch (const std::bad_alloc&) {
      Recycle(child);
      child = nullptr;
    }
  }
  if (child == nullptr) {
    // No memory for it: the scan lists the directory itself.
    Finish(state, State::Failed);
    ListingEnded();
    --node->busy;
    if (node->left && node->busy == 0) {
      Recycle(node);
    }
    return;
  }
  child->parent = node;
  child->index = job.index;
  child->dosLength =
      part ? node->dosLength
           : ChildPathLength(node->dosLength, node->listing.entries[job.index].nameLength);
  // The scan may take the child as soon as it is ready, before its jobs are
  // queued: it is not waiting for the lock. Until then the child stays
  // live, whatever retires it meanwhile.
  child->busy = 1;
  child->wanted = forScan;
  (part ? node->nextPart : node->children[job.index]) = child;
  // Only where there are more workers than processors is it worth a look.
  const bool watch = MoreWorkersThanProcessors();
  lock_.unlock();
  const JobWatch watched(watch);
  const long roomWaitsBefore = roomWaits;
  const std::function<bool()> grow = [this, child, watch] { return GrowListing(*child, watch); };
  const bool listed =
      part ? child->ListNextPart(*node, buffers.raw, partEntries_, &grow) && Mark(*child)
           : List(*child, node->fd.Get(), node->listing.CName(node->listing.entries[job.index]),
                  buffers.raw, &grow);
  const bool waited = watched.Waited(roomWaits - roomWaitsBefore);
  if (listed) {
    Finish(state, State::Ready);
  }
  lock_.lock();
  NoteWaits(waited);
  ListingEnded();
  // What was counted while it grew is counted once.
  if (child->charged > 0) {
    liveEntries_ -= child->charged;
    growingEntries_ -= child->charged;
    child->charged = 0;
    std::erase(growing_, child);
    WakeRoomWaiters();
  }
  if (listed) {
    liveEntries_ += child->listing.entries.size();
    mostLiveEntries_ = std::max(mostLiveEntries_, liveEntries_);
    if (child->left) {
      // Retired with its parent meanwhile.
    } else if (node->left) {
      Detach(child);
      Retire(child);
    } else {
      Publish(*child);
    }
    if (--child->busy == 0 && child->left) {
      Recycle(child);
    }
  } else {
    Recycle(child);
    Finish(state, State::Failed);
  }
  --node->busy;
  if (node->left && node->busy == 0) {
    Recycle(node);
  }
}

void LookAheadEngine::ListingEnded() {
  if (listingsRunning_-- == maxListings_ && idle_ > 0 && !listings_.empty()) {
    work_.notify_one();
  }
}

void LookAheadEngine::Answer(std::span<const Job> jobs, WorkerBuffers& buffers, bool reader) {
  Node* node = jobs.front().node;
  const bool watch = MoreWorkersThanProcessors();
  const int shared = node->fd.Get();
  lock_.unlock();
  // A reader takes the directory into its own table, as the very one open.
  UniqueFd own;
  if (reader) {
    std::array<char, 40> path{};
    std::snprintf(path.data(), path.size(), "/proc/self/fd/%d", shared);
    own.Reset(open(path.data(), O_PATH | O_DIRECTORY | O_CLOEXEC));
  }
  const int directory = reader ? own.Get() : shared;
  const JobWatch watched(watch);
  auto settle = [&](std::size_t i, State outcome) {
    if (outcome == State::Holds) {
      knownHits_.fetch_add(1);
    }
    Finish(node->states[jobs[i].index], outcome);
  };
  auto outcomeOf = [](std::optional<bool> holds) {
    return !holds ? State::None : *holds ? State::Holds : State::Lacks;
  };
  // A file whose first bytes are in memory is read at once. Every other one
  // is opened before the first of them is read, so that on a cold cache the
  // disk has all their first reads at once rather than one at a time.
  std::array<UniqueFd, AnswersAtOnce> files;
  std::array<std::int64_t, AnswersAtOnce> sizes{};
  std::array<bool, AnswersAtOnce> settled{};
  for (std::size_t i = 0; i < jobs.size(); ++i) {
    // Once the cap is known to be reached nothing more is opened: the scan
    // reads itself what it still asks before it gets there; so it does
    // where a reader could not take the directory into its table.
    if (Capped() || directory < 0) {
      sizes[i] = -1;
      continue;
    }
    const PreparedListing::Entry& entry = node->listing.entries[jobs[i].index];
    files[i] = OpenCandidate(directory, node->listing.CName(entry), mounts_, &sizes[i]);
    if (!files[i].IsOpen()) {
      continue;
    }
    bool notCached = false;
    const std::optional<bool> holds =
        FileHoldsText(*question_, files[i], sizes[i], buffers.chunk, readNoMore_, &notCached);
    if (notCached) {
      AdviseFirstReads(files[i], sizes[i]);
      continue;
    }
    files[i].Reset();
    settle(i, outcomeOf(holds));
    settled[i] = true;
  }
  for (std::size_t i = 0; i < jobs.size(); ++i) {
    if (settled[i]) {
      continue;
    }
    State outcome = State::Lacks;
    if (files[i].IsOpen()) {
      outcome =
          outcomeOf(FileHoldsText(*question_, files[i], sizes[i], buffers.chunk, readNoMore_));
    } else if (sizes[i] < 0) {
      // Not opened here: left to the scan, which may open it.
      outcome = State::None;
    }
    files[i].Reset();
    settle(i, outcome);
  }
  const bool waited = watched.Waited();
  lock_.lock();
  NoteWaits(waited);
  openFiles_ -= jobs.size();
  if (idle_ > 0 && !answers_.empty()) {
    WakeWorkers();
  }
  node->busy -= static_cast<int>(jobs.size());
  if (node->left && node->busy == 0) {
    Recycle(node);
  }
}

void LookAheadEngine::Finish(std::atomic<State>& state, State outcome) {
  state.store(outcome);
  if (waitingFor_.load() == &state) {
    state.notify_all();
  }
}

bool LookAheadEngine::GrowListing(Node& node, bool watched) {
  // Only where the job's waits are looked at.
  struct Count {
    explicit Count(bool watch) : on(watch), before(watch ? ThreadWaits() : 0) {}
    ~Count() {
      if (on) {
        roomWaits += ThreadWaits() - before;
      }
    }
    bool on;
    long before;
  } count(watched);
  BriefLockHold hold(lock_);
  for (;;) {
    // Not wanted once the scan has left the directory it is in, or has
    // asked for everything back.
    if (readNoMore_ || stopping_ || (node.parent != nullptr && node.parent->left)) {
      return false;
    }
    // Past the bound the first of them in the scan's order may take the
    // room the others under way hold, so that it is ready when the scan
    // gets there; the others wait for it.
    const std::size_t finished = liveEntries_ - growingEntries_;
    if (node.wanted || liveEntries_ + Node::GrowthStep <= maxEntries_ ||
        (finished + Node::GrowthStep <= maxEntries_ && FirstGrowing(node))) {
      if (node.charged == 0) {
        try {
          growing_.push_back(&node);
        } catch (const std::bad_alloc&) {
          return false;
        }
      }
      liveEntries_ += Node::GrowthStep;
      growingEntries_ += Node::GrowthStep;
      node.charged += Node::GrowthStep;
      mostLiveEntries_ = std::max(mostLiveEntries_, liveEntries_);
      return true;
    }
    roomWaiters_.fetch_add(1);
    room_.wait(hold);
    roomWaiters_.fetch_sub(1);
  }
}

bool LookAheadEngine::FirstGrowing(const Node& node) const {
  return std::none_of(growing_.begin(), growing_.end(), [&](const Node* other) {
    return other != &node && !other->wanted &&
           std::lexicographical_compare(other->key.begin(), other->key.end(), node.key.begin(),
                                        node.key.end());
  });
}

bool LookAheadEngine::List(Node& node, int parentFd, const char* name, DirectoryListing& raw,
                           const std::function<bool()>* grow) {
  return node.List(parentFd, name, raw, mounts_, partEntries_, grow) && Mark(node);
}

bool LookAheadEngine::Mark(Node& node) {
  const PreparedListing& listing = node.listing;
  for (std::size_t i = 0; i < listing.entries.size(); ++i) {
    const PreparedListing::Entry& entry = listing.entries[i];
    if ((entry.attributes & FA_DIREC) != 0 ||
        (question_ && (entry.attributes & NotContentsCandidate) == 0 &&
         question_->isCandidate(listing.Name(entry)))) {
      node.states[i].store(State::Queued, std::memory_order_relaxed);
    }
  }
  return true;
}

void LookAheadEngine::Publish(Node& node) {
  bool queued = false;
  // A job that finds no memory in the queue stays marked queued: the scan
  // then does it itself, as it does a job no worker has started.
  try {
    for (std::uint32_t i = 0; i < node.states.size(); ++i) {
      if (node.states[i].load(std::memory_order_relaxed) != State::Queued) {
        continue;
      }
      if ((node.listing.entries[i].attributes & FA_DIREC) != 0) {
        listings_.insert({&node, i});
        queued = true;
      } else {
        ++node.queuedAnswers;
      }
    }
  } catch (const std::bad_alloc&) {
  }
  if (node.nextPartState.load(std::memory_order_relaxed) == State::Queued) {
    try {
      listings_.insert({&node, static_cast<std::uint32_t>(node.listing.entries.size())});
      queued = true;
    } catch (const std::bad_alloc&) {
    }
  }
  queuedAnswers_ += node.queuedAnswers;
  queued = QueueAnswers(node, 0) || queued;
  if (queued) {
    WakeWorkers();
  }
}

std::uint32_t LookAheadEngine::NextQueuedAnswer(Node& node, std::uint32_t from) {
  for (std::uint32_t i = from; i < node.states.size(); ++i) {
    if ((node.listing.entries[i].attributes & FA_DIREC) == 0 &&
        node.states[i].load(std::memory_order_relaxed) == State::Queued) {
      return i;
    }
  }
  return Node::NoCursor;
}

bool LookAheadEngine::QueueAnswers(Node& node, std::uint32_t from) {
  const std::uint32_t next = node.queuedAnswers > 0 ? NextQueuedAnswer(node, from) : Node::NoCursor;
  if (next != Node::NoCursor) {
    try {
      answers_.insert({&node, next});
      node.answerCursor = next;
      return true;
    } catch (const std::bad_alloc&) {
    }
  }
  queuedAnswers_ -= std::min(queuedAnswers_, node.queuedAnswers);
  node.queuedAnswers = 0;
  return false;
}

void LookAheadEngine::Retire(Node* node) {
  node->left = true;
  // A wide listing below it waiting for room is not wanted any more.
  WakeRoomWaiters();
  if (node->answerCursor != Node::NoCursor) {
    answers_.erase({node, node->answerCursor});
    node->answerCursor = Node::NoCursor;
  }
  queuedAnswers_ -= std::min(queuedAnswers_, node->queuedAnswers);
  node->queuedAnswers = 0;
  for (std::uint32_t i = 0; i < node->states.size(); ++i) {
    const State state = node->states[i].load();
    if ((state == State::Queued || state == State::Claimed) &&
        (node->listing.entries[i].attributes & FA_DIREC) != 0) {
      listings_.erase({node, i});
    }
    if (Node* child = node->children[i];
        child != nullptr && !child->left && state == State::Ready) {
      Detach(child);
      Retire(child);
    }
  }
  const State partState = node->nextPartState.load();
  if (partState == State::Queued || partState == State::Claimed) {
    listings_.erase({node, static_cast<std::uint32_t>(node->listing.entries.size())});
  }
  if (Node* part = node->nextPart; part != nullptr && !part->left && partState == State::Ready) {
    Detach(part);
    Retire(part);
  }
  if (node->busy == 0) {
    Recycle(node);
  }
}

LookAheadEngine::Node* LookAheadEngine::NewNode() {
  Storage& storage = TheStorage();
  std::unique_ptr<Node> node;
  {
    std::lock_guard guard(storage.mutex);
    if (!storage.freeNodes.empty()) {
      node = std::move(storage.freeNodes.back());
      storage.freeNodes.pop_back();
    }
  }
  try {
    if (!node) {
      node = std::make_unique<Node>();
    }
    node->liveIndex = live_.size();
    live_.push_back(node.get());
  } catch (const std::bad_alloc&) {
    return nullptr;
  }
  return node.release();
}

void LookAheadEngine::Recycle(Node* node) {
  if (node->fd.IsOpen()) {
    try {
      closing_.push_back(std::move(node->fd));
    } catch (const std::bad_alloc&) {
      // Closed here, under the lock, rather than not at all; not in a
      // table that is not the process's.
      if (ownTable) {
        KeepForTheProcess(std::move(node->fd));
      }
    }
  }
  Detach(node);
  for (Node* child : node->children) {
    if (child != nullptr && child->parent == node) {
      child->parent = nullptr;
    }
  }
  if (node->nextPart != nullptr && node->nextPart->parent == node) {
    node->nextPart->parent = nullptr;
  }
  liveEntries_ -= node->listing.entries.size();
  WakeRoomWaiters();
  Node* last = live_.back();
  live_[node->liveIndex] = last;
  last->liveIndex = node->liveIndex;
  live_.pop_back();
  node->Clear();
  Storage& storage = TheStorage();
  std::unique_ptr<Node> owned(node);
  std::lock_guard guard(storage.mutex);
  if (storage.freeNodes.size() < MaxLiveNodes) {
    try {
      storage.freeNodes.push_back(std::move(owned));
    } catch (const std::bad_alloc&) {
      // Freed instead of kept.
    }
  }
}

bool LookAheadEngine::Capped() const {
  return question_ && knownHits_.load() >= question_->enoughHits;
}

bool LookAheadEngine::OnStack(const Node* node) const {
  return std::find(stack_.begin(), stack_.end(), node) != stack_.end();
}

void LookAheadEngine::Settle() {
  // Settled: every worker parked, no directory left to retire and no job
  // that may start. Descriptors left to close wait for the next worker's
  // round by design.
  std::optional<std::chrono::steady_clock::time_point> parkedSince;
  for (;; std::this_thread::yield()) {
    BriefLockHold hold(lock_);
    // Workers the probe holds before a listing are its to look at.
    const std::size_t held = static_cast<std::size_t>(probe_->listingsHeld.load());
    // A wide listing waiting for room counts as parked: it goes on once the
    // scan leaves directories or waits for it.
    const std::size_t resting =
        idle_ + idleReaders_ + asideIdle_ + static_cast<std::size_t>(roomWaiters_.load());
    if (held > 0 && resting + held == static_cast<std::size_t>(workers_)) {
      break;
    }
    const bool parked = resting == static_cast<std::size_t>(workers_);
    const bool waiting = !retiring_.empty() || Startable();
    if (parked && !waiting) {
      break;
    }
    if (!parked || !waiting) {
      parkedSince.reset();
      continue;
    }
    // Every worker parked while work waits: a woken worker is on its way,
    // or the wake-up was lost (said once, and not waited for again).
    const auto now = std::chrono::steady_clock::now();
    if (counts_.parkedWithWork > 0) {
      break;
    }
    if (!parkedSince) {
      parkedSince = now;
    } else if (now - *parkedSince > LostWakeUp) {
      ++counts_.parkedWithWork;
      break;
    }
  }
  if (probe_->settled) {
    probe_->settled();
  }
}

void LookAheadEngine::HoldListing() {
  probe_->listingsHeld.fetch_add(1);
  while (probe_->holdListings.load()) {
    probe_->holdListings.wait(true);
  }
  probe_->listingsHeld.fetch_sub(1);
}

bool LookAheadEngine::Startable() {
  const bool listingRoom = live_.size() + closing_.size() < maxNodes_ &&
                           liveEntries_ < maxEntries_ && listingsRunning_ < maxListings_;
  const bool answerRoom =
      question_ && openFiles_ < maxFiles_ && !Capped() && !probe_->holdAnswers.load();
  for (const std::set<Job, ScanOrder>* queue : {&listings_, &answers_}) {
    if (queue == &listings_ ? !listingRoom : !answerRoom) {
      continue;
    }
    for (const Job& job : *queue) {
      if (!IsLive(job.node) || job.node->left || job.index > job.node->listing.entries.size()) {
        continue;
      }
      // An answer job stands for every candidate of its directory from
      // its place on.
      if (queue == &listings_ ? job.node->StateOf(job.index).load() == State::Queued
                              : NextQueuedAnswer(*job.node, job.index) != Node::NoCursor) {
        return true;
      }
    }
  }
  return false;
}

bool LookAheadEngine::IsLive(const Node* node) const {
  return node->liveIndex < live_.size() && live_[node->liveIndex] == node;
}

bool LookAheadEngine::GiveBack() {
  leftBatch_ = 1;
  readNoMore_ = true;
  bool released = !leaving_.empty();
  // Every directory the scan is not in goes, at once where no worker reads
  // it, else as soon as the worker is done; nothing new is opened. The
  // scan's own directories stay: it is reading their listings, and their
  // descriptors are its own levels'.
  leaving_.clear();
  // A worker stuck in a read keeps its file: the scan is not held up for it.
  const auto deadline = std::chrono::steady_clock::now() + 10 * EndWait;
  for (;;) {
    std::vector<SharedFd> closing;
    bool done = false;
    {
      BriefLockHold hold(lock_);
      maxNodes_ = 0;
      maxFiles_ = 0;
      room_.notify_all();
      retiring_.clear();
      for (bool retired = true; retired;) {
        retired = false;
        for (Node* node : live_) {
          if (!node->left && !OnStack(node)) {
            Detach(node);
            Retire(node);
            retired = true;
            released = true;
            break;
          }
        }
      }
      closing.swap(closing_);
      released = released || !closing.empty() || openFiles_ > 0;
      done = openFiles_ == 0 && live_.size() == stack_.size();
    }
    closing.clear();
    if (done || std::chrono::steady_clock::now() > deadline) {
      return released;
    }
    std::this_thread::yield();
  }
}

}  // namespace platform
