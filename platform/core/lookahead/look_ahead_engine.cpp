// The look-ahead's job queue and workers, served in the scan's order.

#include "platform/core/lookahead/look_ahead_engine.h"

#include <fcntl.h>
#include <pthread.h>
#include <sys/stat.h>

#include <algorithm>
#include <memory>
#include <utility>

#include "platform/core/disk/dos_path.h"
#include "platform/core/disk/drives.h"
#include "platform/core/disk/file_attributes.h"
#include "platform/core/disk/scan_pulse.h"

namespace platform {

namespace {

// Directories held open ahead of the scan. Those the scan has left wait for
// their batch, and the scan lists a directory itself when it gets there first,
// so the descriptors open at once can pass this by a few batches: with the
// scan's own levels and the workers' files, still well inside a soft limit of
// 1024 descriptors.
constexpr std::size_t MaxLiveNodes = 256;
// Entries held in prepared listings at once.
constexpr std::size_t MaxLiveEntries = 1 << 16;
// Directories that must be free before workers held back by the bounds go on.
constexpr std::size_t RoomForBatch = 32;
// Directories the scan leaves before it hands them back to the workers.
constexpr std::size_t LeftBatch = 16;
// Looks at a job under way before the GUI thread sleeps until it ends.
constexpr int SpinsBeforeSleep = 200;

}  // namespace

// A raw listing and a file chunk with room for the bytes carried over from
// the previous chunk.
struct LookAheadEngine::WorkerBuffers {
  DirectoryListing raw;
  std::array<unsigned char, MaxContentsOverlap + ContentsChunkSize> chunk;
};

// Kept from search to search, so that the nodes, their listings and the
// read buffers are not allocated again (the job queues still allocate one
// element a job).
struct LookAheadEngine::Storage {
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

LookAheadEngine::LookAheadEngine(int threads, std::optional<ContentsQuestion> question)
    : question_(std::move(question)), mounts_(VirtualMounts::Instance()) {
  if (question_ && question_->overlap > MaxContentsOverlap) {
    question_.reset();
  }
  Storage& storage = TheStorage();
  while (storage.buffers.size() < static_cast<std::size_t>(threads) + 1) {
    storage.buffers.push_back(std::make_unique<WorkerBuffers>());
  }
  // The start directory is listed here, as its search would list it; its
  // subdirectories and files are then the workers' first jobs.
  const int current = CurrentDirectoryDescriptor();
  if (current < 0) {
    return;
  }
  BriefLockHold hold(lock_);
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
    threads_.emplace_back([this, buffers] {
      // Named, so that a profile or a debugger tells the workers apart.
      pthread_setname_np(pthread_self(), "seekpad-worker");
      Work(*buffers);
    });
  }
}

LookAheadEngine::~LookAheadEngine() {
  {
    BriefLockHold hold(lock_);
    stopping_ = true;
  }
  work_.notify_all();
  for (std::thread& thread : threads_) {
    thread.join();
  }
  BriefLockHold hold(lock_);
  listings_.clear();
  answers_.clear();
  stack_.clear();
  leaving_.clear();
  retiring_.clear();
  while (!live_.empty()) {
    Recycle(live_.back());
  }
  closing_.clear();
}

PreparedDirectory LookAheadEngine::TakeDirectory(const ScanCursor& cursor, std::uint64_t childId) {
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
  if (now == State::Queued) {
    BriefLockHold hold(lock_);
    if (state.load() == State::Queued) {
      // Not started yet: listed here and now rather than waited for.
      listings_.erase({top, *index});
      state.store(State::Running);
      ++top->busy;
      Run({top, *index}, *TheStorage().buffers[0]);
    }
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
  child->levelId = childId;
  stack_.push_back(child);
  return {child->fd, child->device, child->inode};
}

const PreparedListing* LookAheadEngine::TakeListing(std::uint64_t directoryId) {
  if (stack_.empty()) {
    return nullptr;
  }
  Node* top = stack_.back();
  if (top->levelId != directoryId || top->taken) {
    return nullptr;
  }
  top->taken = true;
  return &top->listing;
}

void LookAheadEngine::Left(std::uint64_t directoryId) {
  if (stack_.empty() || stack_.back()->levelId != directoryId) {
    return;
  }
  leaving_.push_back(stack_.back());
  stack_.pop_back();
  // Handed to the workers in batches, and only when the lock is free,
  // unless many have gathered: the scan should not wait for the workers
  // here, nor spend its time closing what they opened.
  if (leaving_.size() < LeftBatch) {
    return;
  }
  if (!lock_.try_lock()) {
    if (leaving_.size() < 8 * LeftBatch) {
      return;
    }
    lock_.lock();
  }
  retiring_.insert(retiring_.end(), leaving_.begin(), leaving_.end());
  leaving_.clear();
  if (idle_ > 0) {
    work_.notify_one();
  }
  lock_.unlock();
}

PreparedAnswer LookAheadEngine::TakeAnswer(const ScanCursor& cursor, std::string_view key) {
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
  if (now == State::Holds) {
    return PreparedAnswer::Holds;
  }
  if (now == State::Lacks) {
    return PreparedAnswer::Lacks;
  }
  return PreparedAnswer::Unknown;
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
  const std::size_t jobs = listings_.size() + answers_.size();
  for (std::size_t i = 0; i < std::min<std::size_t>(jobs, idle_); ++i) {
    work_.notify_one();
  }
}

void LookAheadEngine::Work(WorkerBuffers& buffers) {
  BriefLockHold hold(lock_);
  std::array<Job, AnswersAtOnce> jobs;
  std::vector<SharedFd> closing;
  while (!stopping_) {
    // Descriptors of recycled directories are closed at once, not kept until
    // the next batch the scan hands back.
    if (!retiring_.empty() || !closing_.empty()) {
      for (Node* node : retiring_) {
        Retire(node);
      }
      retiring_.clear();
      closing.swap(closing_);
      // Workers held back by the bounds go on once there is room for a batch.
      if (idle_ > 0 && !listings_.empty() && live_.size() + RoomForBatch <= MaxLiveNodes &&
          liveEntries_ + RoomForBatch * 64 <= MaxLiveEntries) {
        WakeWorkers();
      }
      hold.unlock();
      closing.clear();
      hold.lock();
      continue;
    }
    const std::size_t count = Pick(jobs);
    if (count == 0) {
      ++idle_;
      work_.wait(hold);
      --idle_;
      continue;
    }
    if ((jobs[0].node->listing.entries[jobs[0].index].attributes & FA_DIREC) != 0) {
      Run(jobs[0], buffers);
    } else {
      Answer(std::span<const Job>(jobs.data(), count), buffers);
    }
  }
}

std::size_t LookAheadEngine::Pick(std::array<Job, AnswersAtOnce>& jobs) {
  for (;;) {
    const bool listingAllowed =
        !listings_.empty() && live_.size() < MaxLiveNodes && liveEntries_ < MaxLiveEntries;
    const bool answerAllowed =
        !answers_.empty() && question_ && knownHits_.load() < question_->enoughHits;
    if (listingAllowed && (!answerAllowed || ScanOrder()(*listings_.begin(), *answers_.begin()))) {
      const Job job = *listings_.begin();
      listings_.erase(listings_.begin());
      State queued = State::Queued;
      if (!job.node->states[job.index].compare_exchange_strong(queued, State::Running)) {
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
    while (count < jobs.size() && !answers_.empty() && answers_.begin()->node == node) {
      const Job job = *answers_.begin();
      answers_.erase(answers_.begin());
      // A file the scan has claimed is not read here.
      State queued = State::Queued;
      if (node->states[job.index].compare_exchange_strong(queued, State::Running)) {
        jobs[count++] = job;
      }
    }
    if (count == 0) {
      continue;
    }
    node->busy += static_cast<int>(count);
    return count;
  }
}

void LookAheadEngine::Run(const Job& job, WorkerBuffers& buffers) {
  Node* node = job.node;
  const PreparedListing::Entry& entry = node->listing.entries[job.index];
  Node* child = NewNode();
  child->parent = node;
  child->index = job.index;
  child->key = node->key;
  child->key.push_back(job.index);
  child->dosLength = ChildPathLength(node->dosLength, entry.nameLength);
  // The scan may take the child as soon as it is ready, before its jobs are
  // queued: it is not waiting for the lock. Until then the child stays
  // live, whatever retires it meanwhile.
  child->busy = 1;
  node->children[job.index] = child;
  lock_.unlock();
  const bool listed = List(*child, node->fd.Get(), node->listing.CName(entry), buffers.raw);
  if (listed) {
    Finish(node->states[job.index], State::Ready);
  }
  lock_.lock();
  if (listed) {
    liveEntries_ += child->listing.entries.size();
    if (child->left) {
      // Retired with its parent meanwhile.
    } else if (node->left) {
      child->parent = nullptr;
      node->children[job.index] = nullptr;
      Retire(child);
    } else {
      Publish(*child);
    }
    if (--child->busy == 0 && child->left) {
      Recycle(child);
    }
  } else {
    Recycle(child);
    Finish(node->states[job.index], State::Failed);
  }
  --node->busy;
  if (node->left && node->busy == 0) {
    Recycle(node);
  }
}

void LookAheadEngine::Answer(std::span<const Job> jobs, WorkerBuffers& buffers) {
  Node* node = jobs.front().node;
  lock_.unlock();
  // Every file is opened before the first is read, so that on a cold cache
  // the disk has all their first reads at once rather than one at a time.
  std::array<UniqueFd, AnswersAtOnce> files;
  std::array<std::int64_t, AnswersAtOnce> sizes{};
  for (std::size_t i = 0; i < jobs.size(); ++i) {
    const PreparedListing::Entry& entry = node->listing.entries[jobs[i].index];
    files[i] =
        OpenCandidate(node->fd.Get(), node->listing.CName(entry), entry.type, mounts_, &sizes[i]);
  }
  for (std::size_t i = 0; i < jobs.size(); ++i) {
    const Job& job = jobs[i];
    State outcome = State::Lacks;
    if (files[i].IsOpen()) {
      const std::optional<bool> holds =
          FileHoldsText(*question_, files[i], sizes[i], buffers.chunk, stopping_);
      outcome = !holds ? State::None : *holds ? State::Holds : State::Lacks;
    } else if (sizes[i] < 0) {
      // Not opened here: left to the scan, which may open it.
      outcome = State::None;
    }
    files[i].Reset();
    if (outcome == State::Holds) {
      knownHits_.fetch_add(1);
    }
    Finish(node->states[job.index], outcome);
  }
  lock_.lock();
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

bool LookAheadEngine::List(Node& node, int parentFd, const char* name, DirectoryListing& raw) {
  if (!node.List(parentFd, name, raw, mounts_)) {
    return false;
  }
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
  for (std::uint32_t i = 0; i < node.states.size(); ++i) {
    if (node.states[i].load(std::memory_order_relaxed) != State::Queued) {
      continue;
    }
    if ((node.listing.entries[i].attributes & FA_DIREC) != 0) {
      listings_.insert({&node, i});
    } else {
      answers_.insert({&node, i});
    }
    queued = true;
  }
  if (queued) {
    WakeWorkers();
  }
}

void LookAheadEngine::Retire(Node* node) {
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
  if (node->busy == 0) {
    Recycle(node);
  }
}

LookAheadEngine::Node* LookAheadEngine::NewNode() {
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

void LookAheadEngine::Recycle(Node* node) {
  if (node->fd.IsOpen()) {
    closing_.push_back(std::move(node->fd));
  }
  if (node->parent != nullptr && node->parent->children[node->index] == node) {
    node->parent->children[node->index] = nullptr;
  }
  for (Node* child : node->children) {
    if (child != nullptr && child->parent == node) {
      child->parent = nullptr;
    }
  }
  liveEntries_ -= node->listing.entries.size();
  Node* last = live_.back();
  live_[node->liveIndex] = last;
  last->liveIndex = node->liveIndex;
  live_.pop_back();
  node->Clear();
  Storage& storage = TheStorage();
  std::unique_ptr<Node> owned(node);
  if (storage.freeNodes.size() < MaxLiveNodes) {
    storage.freeNodes.push_back(std::move(owned));
  }
}

}  // namespace platform
