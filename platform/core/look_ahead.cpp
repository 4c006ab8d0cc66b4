#include "platform/core/look_ahead.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <cerrno>
#include <charconv>
#include <condition_variable>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <set>
#include <thread>
#include <vector>

#include "platform/core/directory_listing.h"
#include "platform/core/directory_search.h"
#include "platform/core/dos_path.h"
#include "platform/core/drives.h"
#include "platform/core/entry_filter.h"
#include "platform/core/look_ahead_hooks.h"
#include "platform/core/posix_io.h"
#include "platform/core/virtual_mounts.h"

namespace platform {

namespace {

constexpr int MaxThreads = 64;
constexpr int MaxDefaultThreads = 16;
// The file reader's chunk: a worker reads a file in the same steps as the
// scan would, so both see the same bytes of a file that grows meanwhile.
constexpr std::size_t ChunkSize = 65536;
constexpr std::size_t MaxOverlap = 256;
// Directories held open ahead of the scan: with the scan's own levels and
// one file per worker, well inside a soft limit of 1024 descriptors.
constexpr std::size_t MaxLiveNodes = 384;
// Entries held in prepared listings at once; a listing that would hold
// more than MaxListingEntries is left to the scan itself.
constexpr std::size_t MaxLiveEntries = 1 << 16;
constexpr std::size_t MaxListingEntries = 1 << 15;
constexpr std::size_t MaxListingNameBytes = 1 << 21;
// Directories that must be free before workers held back by the bounds go on.
constexpr std::size_t RoomForBatch = 32;
// Directories the scan leaves before it hands them back to the workers.
constexpr std::size_t LeftBatch = 16;
// Looks at a job under way before the GUI thread sleeps until it ends.
constexpr int SpinsBeforeSleep = 200;
// Files of one directory a worker takes at once.
constexpr std::size_t AnswersAtOnce = 4;

// Entries the contents question is never asked of.
constexpr unsigned NotCandidate = FA_DIREC | FA_LABEL | FA_SYSTEM;

// The state of one entry's job: listing a subdirectory or reading a file.
// Claimed: the scan reads the file itself, no worker may start it.
enum class State : std::uint8_t { None, Queued, Running, Ready, Failed, Holds, Lacks, Claimed };

// The states of a listing's entries, read by the GUI thread without the
// engine's lock; the array is kept from one directory to the next.
class EntryStates {
 public:
  void Assign(std::size_t count) {
    if (count > capacity_) {
      capacity_ = std::max(count, 2 * capacity_);
      data_ = std::make_unique<std::atomic<State>[]>(capacity_);
    }
    size_ = count;
    for (std::size_t i = 0; i < count; ++i) data_[i].store(State::None, std::memory_order_relaxed);
  }
  std::size_t size() const { return size_; }
  std::atomic<State>& operator[](std::size_t i) { return data_[i]; }

 private:
  std::unique_ptr<std::atomic<State>[]> data_;
  std::size_t size_ = 0;
  std::size_t capacity_ = 0;
};

}  // namespace

// One directory the look-ahead has listed (or is listing).
struct LookAheadNode {
  LookAheadNode* parent = nullptr;
  std::uint32_t index = 0;         // Of its entry in the parent's listing.
  std::vector<std::uint32_t> key;  // Entry indices from the root: the scan's order.
  UniqueFd fd;
  dev_t device = 0;
  ino_t inode = 0;
  std::size_t dosLength = 0;
  PreparedListing listing;
  EntryStates states;
  std::vector<LookAheadNode*> children;  // Per entry, for subdirectories.
  std::vector<std::string> excluded;     // Virtual mount points in it.
  std::uint64_t levelId = 0;             // Of the drive level it became.
  int busy = 0;                          // Jobs reading its descriptor now.
  bool left = false;                     // The scan is done with it.
  bool taken = false;                    // Its listing went to a search.
  std::size_t liveIndex = 0;             // In the engine's live list.

  void Clear() {
    parent = nullptr;
    key.clear();
    fd.Reset();
    listing.entries.clear();
    listing.names.clear();
    listing.next = 0;
    states.Assign(0);
    children.clear();
    excluded.clear();
    levelId = 0;
    busy = 0;
    left = false;
    taken = false;
  }
};

namespace {

using Node = LookAheadNode;

struct Job {
  Node* node = nullptr;
  std::uint32_t index = 0;
};

// The scan's order: depth first, each directory in its listing order, a
// subdirectory's own entries right after the subdirectory.
struct ScanOrder {
  bool operator()(const Job& a, const Job& b) const {
    const std::vector<std::uint32_t>& ka = a.node->key;
    const std::vector<std::uint32_t>& kb = b.node->key;
    const std::size_t la = ka.size() + 1;
    const std::size_t lb = kb.size() + 1;
    for (std::size_t i = 0; i < std::min(la, lb); ++i) {
      const std::uint32_t x = i < ka.size() ? ka[i] : a.index;
      const std::uint32_t y = i < kb.size() ? kb[i] : b.index;
      if (x != y) return x < y;
    }
    return la < lb;
  }
};

// One thread's reused buffers: a raw listing and a file chunk with room for
// the bytes carried over from the previous chunk.
struct WorkerBuffers {
  DirectoryListing raw;
  std::array<unsigned char, MaxOverlap + ChunkSize> chunk;
};

// Kept from search to search, so that a search allocates nothing once the
// first has run.
struct Storage {
  std::vector<std::unique_ptr<Node>> freeNodes;
  std::vector<std::unique_ptr<WorkerBuffers>> buffers;
};
Storage& TheStorage() {
  static auto* storage = new Storage;
  return *storage;
}

// Borrowed from the LookAhead that owns the engine. It is a plain pointer without a lock, so
// creating, destroying and calling belong on one thread.
LookAheadEngine* active = nullptr;

int DefaultThreads() {
  const long online = sysconf(_SC_NPROCESSORS_ONLN);
  return static_cast<int>(std::clamp<long>(online, 1, MaxDefaultThreads));
}

}  // namespace

// The GUI thread takes what is ready without the lock (the states are
// atomic, and a worker stores an answer only after everything it made for
// it), so it never queues behind the workers on its common path; it locks
// only to wait for a job under way, to list a directory no worker has
// started, and, in batches, to hand back the directories it has left.
class LookAheadEngine {
 public:
  LookAheadEngine(int threads, std::optional<ContentsQuestion> question)
      : question_(std::move(question)), mounts_(VirtualMounts::Instance()) {
    if (question_ && question_->overlap > MaxOverlap) question_.reset();
    Storage& storage = TheStorage();
    while (storage.buffers.size() < static_cast<std::size_t>(threads) + 1) {
      storage.buffers.push_back(std::make_unique<WorkerBuffers>());
    }
    // The start directory is listed here, as its search would list it; its
    // subdirectories and files are then the workers' first jobs.
    const int current = CurrentDirectoryDescriptor();
    if (current < 0) return;
    std::lock_guard lock(mutex_);
    Node* root = NewNode();
    root->dosLength = CurrentDirectoryLength();
    if (!List(*root, current, nullptr, storage.buffers[0]->raw)) {
      Recycle(root);
      return;
    }
    root->levelId = CurrentDirectoryId();
    liveEntries_ += root->listing.entries.size();
    stack_.push_back(root);
    Publish(*root);
    for (int i = 0; i < threads; ++i) {
      WorkerBuffers* buffers = storage.buffers[static_cast<std::size_t>(i) + 1].get();
      threads_.emplace_back([this, buffers] { Work(*buffers); });
    }
  }

  ~LookAheadEngine() {
    {
      std::lock_guard lock(mutex_);
      stopping_ = true;
    }
    work_.notify_all();
    for (std::thread& thread : threads_) thread.join();
    listings_.clear();
    answers_.clear();
    stack_.clear();
    leaving_.clear();
    retiring_.clear();
    while (!live_.empty()) Recycle(live_.back());
    closing_.clear();
  }

  LookAheadEngine(const LookAheadEngine&) = delete;
  LookAheadEngine& operator=(const LookAheadEngine&) = delete;

  PreparedDirectory TakeDirectory(std::uint64_t parentId, std::string_view name) {
    const std::optional<std::uint32_t> index = LatestDelivered(parentId);
    if (!index) return {};
    Node* top = stack_.back();
    const PreparedListing::Entry& entry = top->listing.entries[*index];
    if ((entry.attributes & FA_DIREC) == 0 || top->listing.Name(entry) != name) return {};
    std::atomic<State>& state = top->states[*index];
    State now = state.load(std::memory_order_acquire);
    if (now == State::Queued || now == State::Running) {
      std::unique_lock lock(mutex_);
      if (state.load() == State::Queued) {
        // Not started yet: listed here and now rather than waited for.
        listings_.erase({top, *index});
        state.store(State::Running);
        ++top->busy;
        Run({top, *index}, *TheStorage().buffers[0], lock);
      }
      now = WaitWhileRunning(state, lock);
    }
    // The child is retired only with its parent, which the scan is in.
    Node* child = top->children[*index];
    if (now != State::Ready || child == nullptr) return {};
    // A directory removed or replaced since it was listed is left to the
    // scan's own descent, which then meets what is there now.
    struct stat status;
    if (fstatat(top->fd.Get(), top->listing.names.data() + entry.nameOffset, &status,
                AT_SYMLINK_NOFOLLOW) != 0 ||
        !S_ISDIR(status.st_mode) || status.st_dev != child->device ||
        status.st_ino != child->inode) {
      return {};
    }
    UniqueFd fd(fcntl(child->fd.Get(), F_DUPFD_CLOEXEC, 0));
    if (!fd.IsOpen()) return {};
    // Its identity comes once the caller has entered it.
    child->levelId = 0;
    stack_.push_back(child);
    return {std::move(fd), child->device, child->inode};
  }

  void Entered(std::uint64_t directoryId) {
    if (!stack_.empty() && stack_.back()->levelId == 0) stack_.back()->levelId = directoryId;
  }

  PreparedListing* TakeListing(std::uint64_t directoryId) {
    if (stack_.empty()) return nullptr;
    Node* top = stack_.back();
    if (top->levelId != directoryId || top->taken) return nullptr;
    top->taken = true;
    top->listing.next = 0;
    return &top->listing;
  }

  void Left(std::uint64_t directoryId) {
    if (stack_.empty() || stack_.back()->levelId != directoryId) return;
    leaving_.push_back(stack_.back());
    stack_.pop_back();
    // Handed to the workers in batches, and only when the lock is free,
    // unless many have gathered: the scan should not wait for the workers
    // here, nor spend its time closing what they opened.
    if (leaving_.size() < LeftBatch) return;
    std::unique_lock lock(mutex_, std::try_to_lock);
    if (!lock.owns_lock()) {
      if (leaving_.size() < 8 * LeftBatch) return;
      lock.lock();
    }
    retiring_.insert(retiring_.end(), leaving_.begin(), leaving_.end());
    leaving_.clear();
    if (idle_ > 0) work_.notify_one();
  }

  PreparedAnswer TakeAnswer(std::string_view name, std::string_view key) {
    if (!question_ || question_->key != key) return PreparedAnswer::Unknown;
    const std::optional<std::uint32_t> index = LatestDelivered(CurrentDirectoryId());
    if (!index) return PreparedAnswer::Unknown;
    Node* top = stack_.back();
    if (top->listing.Name(top->listing.entries[*index]) != name) return PreparedAnswer::Unknown;
    std::atomic<State>& state = top->states[*index];
    State now = state.load(std::memory_order_acquire);
    // Not started: the scan reads the file itself, and no worker will.
    if (now == State::Queued && state.compare_exchange_strong(now, State::Claimed)) {
      return PreparedAnswer::Unknown;
    }
    if (now == State::Running) {
      std::unique_lock lock(mutex_);
      now = WaitWhileRunning(state, lock);
    }
    if (now == State::Holds) return PreparedAnswer::Holds;
    if (now == State::Lacks) return PreparedAnswer::Lacks;
    return PreparedAnswer::Unknown;
  }

  void NoteHit() { knownHits_.fetch_add(1); }

 private:
  // The index of the entry that the search of the directory `directoryId`
  // delivered last, when that directory is the one the look-ahead is in.
  std::optional<std::uint32_t> LatestDelivered(std::uint64_t directoryId) const {
    if (stack_.empty()) return std::nullopt;
    const Node* top = stack_.back();
    if (top->levelId != directoryId || !top->taken || top->listing.next == 0) return std::nullopt;
    return static_cast<std::uint32_t>(top->listing.next - 1);
  }

  // Waits, on the GUI thread, until a worker has ended the job of an entry:
  // a moment of spinning first, as most jobs are a small file, then asleep.
  // A worker stores the outcome before it looks at waitingFor_, and the GUI
  // thread sets waitingFor_ before it looks at the outcome, so one of them
  // sees the other; only the job waited for wakes the GUI thread.
  State WaitWhileRunning(std::atomic<State>& state, std::unique_lock<std::mutex>& lock) {
    State now = state.load();
    if (now != State::Running) return now;
    lock.unlock();
    for (int spin = 0; spin < SpinsBeforeSleep && (now = state.load()) == State::Running; ++spin) {
      std::this_thread::yield();
    }
    lock.lock();
    waitingFor_.store(&state);
    while ((now = state.load()) == State::Running) done_.wait(lock);
    waitingFor_.store(nullptr);
    return now;
  }

  // Wakes as many sleeping workers as there are jobs for (lock held).
  void WakeWorkers() {
    const std::size_t jobs = listings_.size() + answers_.size();
    for (std::size_t i = 0; i < std::min<std::size_t>(jobs, idle_); ++i) work_.notify_one();
  }

  void Work(WorkerBuffers& buffers) {
    std::unique_lock lock(mutex_);
    std::array<Job, AnswersAtOnce> jobs;
    std::vector<UniqueFd> closing;
    while (!stopping_) {
      if (!retiring_.empty()) {
        for (Node* node : retiring_) Retire(node);
        retiring_.clear();
        closing.swap(closing_);
        // Workers held back by the bounds go on once there is room for a batch.
        if (idle_ > 0 && !listings_.empty() && live_.size() + RoomForBatch <= MaxLiveNodes &&
            liveEntries_ + RoomForBatch * 64 <= MaxLiveEntries) {
          WakeWorkers();
        }
        lock.unlock();
        closing.clear();
        lock.lock();
        continue;
      }
      const std::size_t count = Pick(jobs);
      if (count == 0) {
        ++idle_;
        work_.wait(lock);
        --idle_;
        continue;
      }
      if ((jobs[0].node->listing.entries[jobs[0].index].attributes & FA_DIREC) != 0) {
        Run(jobs[0], buffers, lock);
      } else {
        Answer(std::span<const Job>(jobs.data(), count), buffers, lock);
      }
    }
  }

  // The first jobs in the scan's order that may start now, each marked
  // running (lock held): one listing, or up to AnswersAtOnce files of one
  // directory.
  std::size_t Pick(std::array<Job, AnswersAtOnce>& jobs) {
    for (;;) {
      const bool listingAllowed =
          !listings_.empty() && live_.size() < MaxLiveNodes && liveEntries_ < MaxLiveEntries;
      const bool answerAllowed =
          !answers_.empty() && question_ && knownHits_.load() < question_->enoughHits;
      if (listingAllowed &&
          (!answerAllowed || ScanOrder()(*listings_.begin(), *answers_.begin()))) {
        const Job job = *listings_.begin();
        listings_.erase(listings_.begin());
        State queued = State::Queued;
        if (!job.node->states[job.index].compare_exchange_strong(queued, State::Running)) continue;
        ++job.node->busy;
        jobs[0] = job;
        return 1;
      }
      if (!answerAllowed) return 0;
      std::size_t count = 0;
      Node* node = answers_.begin()->node;
      while (count < jobs.size() && !answers_.empty() && answers_.begin()->node == node) {
        const Job job = *answers_.begin();
        answers_.erase(answers_.begin());
        // A file the scan has claimed is not read here.
        State queued = State::Queued;
        if (node->states[job.index].compare_exchange_strong(queued, State::Running)) {
          jobs[count++] = job;
        }
      }
      if (count == 0) continue;
      node->busy += static_cast<int>(count);
      return count;
    }
  }

  // Lists the subdirectory of a job marked running; the lock is held on
  // entry and on return, not meanwhile.
  void Run(const Job& job, WorkerBuffers& buffers, std::unique_lock<std::mutex>& lock) {
    Node* node = job.node;
    const PreparedListing::Entry& entry = node->listing.entries[job.index];
    Node* child = NewNode();
    child->parent = node;
    child->index = job.index;
    child->key = node->key;
    child->key.push_back(job.index);
    child->dosLength = ChildPathLength(node->dosLength, entry.nameLength);
    node->children[job.index] = child;
    lock.unlock();
    const bool listed =
        List(*child, node->fd.Get(), node->listing.names.data() + entry.nameOffset, buffers.raw);
    lock.lock();
    if (listed) {
      liveEntries_ += child->listing.entries.size();
      if (node->left) {
        child->parent = nullptr;
        node->children[job.index] = nullptr;
        Retire(child);
      } else {
        Publish(*child);
      }
      Finish(node->states[job.index], State::Ready, Locked::Yes);
    } else {
      Recycle(child);
      Finish(node->states[job.index], State::Failed, Locked::Yes);
    }
    --node->busy;
    if (node->left && node->busy == 0) Recycle(node);
  }

  // Reads the files of jobs marked running, all of one directory; the lock
  // is held on entry and on return, not meanwhile.
  void Answer(std::span<const Job> jobs, WorkerBuffers& buffers,
              std::unique_lock<std::mutex>& lock) {
    Node* node = jobs.front().node;
    lock.unlock();
    for (const Job& job : jobs) {
      const std::optional<bool> holds = Holds(*node, job.index, buffers);
      if (holds.value_or(false)) knownHits_.fetch_add(1);
      Finish(node->states[job.index],
             !holds   ? State::None
             : *holds ? State::Holds
                      : State::Lacks,
             Locked::No);
    }
    lock.lock();
    node->busy -= static_cast<int>(jobs.size());
    if (node->left && node->busy == 0) Recycle(node);
  }

  // Stores the outcome of a job and wakes the GUI thread if it waits for
  // one. The lock is held (or taken) while notifying, so the wake cannot
  // fall between the GUI thread's look at the state and its wait.
  enum class Locked { Yes, No };
  void Finish(std::atomic<State>& state, State outcome, Locked locked) {
    state.store(outcome);
    if (waitingFor_.load() != &state) return;
    if (locked == Locked::Yes) {
      done_.notify_all();
    } else {
      std::lock_guard lock(mutex_);
      done_.notify_all();
    }
  }

  // Lists a directory as FindFirst/FindNext would deliver it: `name` below
  // the directory `parentFd` (never through a link), or the directory
  // `parentFd` itself. False when it cannot be opened and searched, lies on
  // a virtual file system or is too large: the scan then does it itself.
  bool List(Node& node, int parentFd, const char* name, DirectoryListing& raw) {
    UniqueFd opened(name != nullptr
                        ? openat(parentFd, name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC)
                        : openat(parentFd, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (!opened.IsOpen()) return false;
    const int fd = opened.Get();
    // A look-up of "." needs the right to search the directory, as the
    // scan's own descent does.
    struct stat status;
    if (fstatat(fd, ".", &status, 0) != 0 || mounts_.IsVirtualDevice(status.st_dev)) return false;
    node.fd = std::move(opened);
    node.device = status.st_dev;
    node.inode = status.st_ino;
    mounts_.MountPointsIn(status.st_dev, status.st_ino, &node.excluded);
    raw.Reset(fd);
    DirectoryListing::Entry rawEntry;
    PreparedListing& listing = node.listing;
    while (raw.Next(&rawEntry)) {
      const std::string_view entryName = rawEntry.name;
      if (entryName == "." || entryName == "..") continue;
      if (!CanBeNamed(entryName)) continue;
      if (ChildPathLength(node.dosLength, entryName.size()) > MaxPathLength) continue;
      unsigned attributes = 0;
      if (!EntryAttributes(fd, entryName, rawEntry.type, node.excluded, &attributes)) continue;
      if (entryName.front() == '.') attributes |= FA_HIDDEN;
      if (listing.entries.size() >= MaxListingEntries ||
          listing.names.size() + entryName.size() + 1 > MaxListingNameBytes) {
        return false;  // The node's descriptor is closed when it is recycled.
      }
      listing.entries.push_back({static_cast<std::uint32_t>(listing.names.size()),
                                 static_cast<std::uint32_t>(entryName.size()), attributes,
                                 rawEntry.type});
      listing.names.append(entryName);
      listing.names.push_back('\0');
    }
    node.states.Assign(listing.entries.size());
    for (std::size_t i = 0; i < listing.entries.size(); ++i) {
      const PreparedListing::Entry& entry = listing.entries[i];
      if ((entry.attributes & FA_DIREC) != 0 ||
          (question_ && (entry.attributes & NotCandidate) == 0 &&
           question_->isCandidate(listing.Name(entry)))) {
        node.states[i].store(State::Queued, std::memory_order_relaxed);
      }
    }
    node.children.assign(listing.entries.size(), nullptr);
    return true;
  }

  // Queues the jobs of a directory just listed (lock held).
  void Publish(Node& node) {
    bool queued = false;
    for (std::uint32_t i = 0; i < node.states.size(); ++i) {
      if (node.states[i].load(std::memory_order_relaxed) != State::Queued) continue;
      if ((node.listing.entries[i].attributes & FA_DIREC) != 0) {
        listings_.insert({&node, i});
      } else {
        answers_.insert({&node, i});
      }
      queued = true;
    }
    if (queued) WakeWorkers();
  }

  // Whether the file holds the text, read as the file reader would read it
  // (a file swapped for a FIFO since its listing is never waited on);
  // nullopt when the look-ahead is stopping.
  std::optional<bool> Holds(const Node& node, std::uint32_t index, WorkerBuffers& buffers) {
    const PreparedListing::Entry& entry = node.listing.entries[index];
    const char* name = node.listing.names.data() + entry.nameOffset;
    struct stat status;
    if (entry.type != DT_REG &&
        (fstatat(node.fd.Get(), name, &status, 0) != 0 || !S_ISREG(status.st_mode))) {
      return false;
    }
    const UniqueFd file(openat(node.fd.Get(), name, O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
    if (!file.IsOpen()) return false;
    if (fstat(file.Get(), &status) != 0 || !S_ISREG(status.st_mode) ||
        mounts_.IsVirtualDevice(status.st_dev)) {
      return false;
    }
    const std::int64_t size = status.st_size;
    std::int64_t position = 0;
    std::size_t carried = 0;
    std::optional<bool> holds = false;
    unsigned char* chunk = buffers.chunk.data();
    // A file that reports a size ends once that many bytes are read; one
    // that reported 0 is read until a read returns nothing.
    while (size <= 0 || position < size) {
      if (stopping_) {
        holds.reset();
        break;
      }
      const ssize_t count = ReadSome(
          file.Get(), std::span<char>(reinterpret_cast<char*>(chunk) + carried, ChunkSize));
      if (count <= 0) break;
      position += count;
      const std::size_t filled = carried + static_cast<std::size_t>(count);
      if (question_->holds(std::span<const unsigned char>(chunk, filled))) {
        holds = true;
        break;
      }
      carried = std::min(question_->overlap, filled);
      std::memmove(chunk, chunk + filled - carried, carried);
    }
    return holds;
  }

  // The scan is done with a node: its queued jobs go, and so does every
  // subdirectory it never entered; the node itself once no job reads it
  // (lock held).
  void Retire(Node* node) {
    node->left = true;
    for (std::uint32_t i = 0; i < node->states.size(); ++i) {
      const State state = node->states[i].load();
      if (state == State::Queued || state == State::Claimed) {
        if ((node->listing.entries[i].attributes & FA_DIREC) != 0) {
          listings_.erase({node, i});
        } else {
          answers_.erase({node, i});
        }
      }
      if (Node* child = node->children[i];
          child != nullptr && !child->left && state == State::Ready) {
        child->parent = nullptr;
        node->children[i] = nullptr;
        Retire(child);
      }
    }
    if (node->busy == 0) Recycle(node);
  }

  Node* NewNode() {
    Storage& storage = TheStorage();
    std::unique_ptr<Node> node;
    if (storage.freeNodes.empty()) {
      node = std::make_unique<Node>();
    } else {
      node = std::move(storage.freeNodes.back());
      storage.freeNodes.pop_back();
    }
    node->liveIndex = live_.size();
    live_.push_back(node.release());
    return live_.back();
  }

  // Returns a node to storage (lock held); its descriptor is closed by the
  // worker that hands back the batch, outside the lock.
  void Recycle(Node* node) {
    if (node->fd.IsOpen()) closing_.push_back(std::move(node->fd));
    if (node->parent != nullptr && node->parent->children[node->index] == node) {
      node->parent->children[node->index] = nullptr;
    }
    for (Node* child : node->children) {
      if (child != nullptr && child->parent == node) child->parent = nullptr;
    }
    liveEntries_ -= std::min(liveEntries_, node->listing.entries.size());
    Node* last = live_.back();
    live_[node->liveIndex] = last;
    last->liveIndex = node->liveIndex;
    live_.pop_back();
    node->Clear();
    Storage& storage = TheStorage();
    std::unique_ptr<Node> owned(node);
    if (storage.freeNodes.size() < MaxLiveNodes) storage.freeNodes.push_back(std::move(owned));
  }

  std::optional<ContentsQuestion> question_;
  VirtualMounts mounts_;  // The table as the search began: workers never see it reloaded.

  std::mutex mutex_;
  std::condition_variable work_;  // A job was queued or room freed.
  std::condition_variable done_;  // A job ended while the GUI thread waits.
  std::set<Job, ScanOrder> listings_;
  std::set<Job, ScanOrder> answers_;
  std::vector<Node*> live_;        // Every node not recycled.
  std::vector<Node*> stack_;       // The directories the scan is in, outermost first (GUI thread).
  std::vector<Node*> leaving_;     // Left by the scan, not handed back yet (GUI thread).
  std::vector<Node*> retiring_;    // Left by the scan, for a worker to retire.
  std::vector<UniqueFd> closing_;  // Descriptors of recycled nodes, to close outside the lock.
  std::size_t liveEntries_ = 0;
  std::size_t idle_ = 0;  // Workers waiting for a job.
  std::atomic<std::size_t> knownHits_ = 0;
  std::atomic<std::atomic<State>*> waitingFor_ = nullptr;  // The job the GUI thread waits for.
  std::atomic<bool> stopping_ = false;
  std::vector<std::thread> threads_;
};

int LookAheadThreads() {
  const int fallback = DefaultThreads();
  const char* value = std::getenv("SEEKPAD_THREADS");
  if (value == nullptr || *value == '\0') return fallback;
  const std::string_view text(value);
  int threads = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), threads);
  // The end check rejects trailing characters, so "8x" counts as bad although from_chars reads an
  // 8.
  if (error == std::errc() && end == text.data() + text.size() && threads >= 1 &&
      threads <= MaxThreads) {
    return threads;
  }
  // Said once for each bad value, not at every search.
  static auto* reported = new std::string;
  if (*reported != text) {
    std::fprintf(stderr,
                 "seekpad: SEEKPAD_THREADS=\"%s\" is not a number from 1 to %d; using %d threads\n",
                 value, MaxThreads, fallback);
    reported->assign(text);
  }
  return fallback;
}

LookAhead::LookAhead(int threads, std::optional<ContentsQuestion> question) {
  // A second object made while one is active stays without an engine, and calls keep going to the
  // first.
  if (active != nullptr || threads < 1) return;
  engine_ = std::make_unique<LookAheadEngine>(std::min(threads, MaxThreads), std::move(question));
  active = engine_.get();
}

LookAhead::~LookAhead() {
  // An object without an engine must not unregister another's. The pointer is cleared before
  // engine_ is destroyed, as members go after this body.
  if (engine_ && active == engine_.get()) active = nullptr;
}

PreparedAnswer TakePreparedAnswer(std::string_view name, std::string_view key) {
  return active != nullptr ? active->TakeAnswer(name, key) : PreparedAnswer::Unknown;
}

void NoteContentsHit() {
  if (active != nullptr) active->NoteHit();
}

// A successful take makes the child the engine's current level; NoteDirectoryEntered must then
// give it its id before TakePreparedListing can match it.
PreparedDirectory TakePreparedDirectory(std::uint64_t parentId, std::string_view name) {
  return active != nullptr ? active->TakeDirectory(parentId, name) : PreparedDirectory{};
}

void NoteDirectoryEntered(std::uint64_t directoryId) {
  if (active != nullptr) active->Entered(directoryId);
}

// The listing remains the engine's property; it must not be used after the directory is left or
// the LookAhead ends.
PreparedListing* TakePreparedListing(std::uint64_t directoryId) {
  return active != nullptr ? active->TakeListing(directoryId) : nullptr;
}

void NoteDirectoryLeft(std::uint64_t directoryId) {
  if (active != nullptr) active->Left(directoryId);
}

}  // namespace platform
