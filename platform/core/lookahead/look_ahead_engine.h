#pragma once
// The scheduler and worker pool behind one look-ahead: a queue of jobs
// (list a subdirectory, answer a file) in the scan's order, served by
// background threads, and the GUI thread's side that takes what they
// prepared. Bounded in listed entries and open descriptors; the workers
// share the engine, so one that is stuck in a read outlives the search
// rather than holding it up.

#include <pthread.h>

#include <array>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <span>
#include <string_view>
#include <thread>
#include <vector>

#include "platform/core/disk/directory_listing.h"
#include "platform/core/disk/scan_helper.h"
#include "platform/core/disk/virtual_mounts.h"
#include "platform/core/lookahead/brief_lock.h"
#include "platform/core/lookahead/contents_question.h"
#include "platform/core/lookahead/look_ahead_node.h"
#include "platform/core/lookahead/look_ahead_probe.h"
#include "platform/core/posix/posix_io.h"

namespace platform {

// The GUI thread takes what is ready without the lock (the states are
// atomic, and a worker stores an answer only after everything it made for
// it), so it never queues behind the workers on its common path; it locks
// only to list a directory no worker has started and, in batches, to hand
// back the directories it has left. The lock is held for a few microseconds
// at a time, by every worker once a job: its waiters spin (BriefLock).
class LookAheadEngine final : public ScanHelper {
 public:
  // How many descriptors the look-ahead may hold at once: of the open-files
  // limit, what the process does not use yet, less a reserve, halved, so
  // that the scan and the rest of the program keep their share.
  static std::size_t DescriptorBudget();
  // The online processors the process may run on (taskset, a container's
  // share), at least 1.
  static int UsableProcessors();

  // Lists the current directory and starts up to `threads` workers below
  // it, holding at most `descriptors` descriptors. As many of them take
  // jobs at once as there are processors, all of them while the jobs wait
  // for the disk or the network (a share, a cold cache): more workers than
  // processors only take turns, unless they mostly wait. Null when the directory
  // cannot be listed, the budget is too small, or no worker could be
  // started or nothing allocated (the plain scan then).
  static std::shared_ptr<LookAheadEngine> Start(int threads,
                                                std::optional<ContentsQuestion> question,
                                                std::size_t descriptors);
  // Stops the workers; waits a moment for those that end at once, never
  // for one stuck in a read, which ends on its own later.
  void Stop();
  // Closes every descriptor the workers opened, once the last one is gone.
  ~LookAheadEngine() override;
  LookAheadEngine(const LookAheadEngine&) = delete;
  LookAheadEngine& operator=(const LookAheadEngine&) = delete;

  // The scan's helper, GUI thread only.
  PreparedDirectory TakeDirectory(const ScanCursor& cursor, std::uint64_t childId) override;
  const PreparedListing* TakeListing(std::uint64_t directoryId) override;
  const PreparedListing* TakeNextPart(std::uint64_t directoryId) override;
  void Left(std::uint64_t directoryId) override;
  PreparedAnswer TakeAnswer(const ScanCursor& cursor, std::string_view key) override;
  void NoteHit() override { knownHits_.fetch_add(1); }
  bool GiveBack() override;

  // The workers started, and what the scan took from them (tests).
  int Workers() const { return workers_; }
  const LookAheadCounts& Counts() const { return counts_; }

  // Use Start.
  LookAheadEngine(std::optional<ContentsQuestion> question, std::size_t descriptors);

 private:
  using Node = LookAheadNode;
  using State = LookAheadNode::State;

  // Files of one directory a worker takes at once: many, so that the lock
  // is taken once for them; fewer where there are more workers than
  // processors, which is for file systems that keep reads waiting: a file
  // that waits holds up only the few taken with it, and the others are read
  // by more workers at the same time.
  static constexpr std::size_t AnswersAtOnce = 16;
  static constexpr std::size_t AnswersAtOnceAmongMore = 4;

  struct Job {
    Node* node = nullptr;
    std::uint32_t index = 0;
  };
  // The scan's order: depth first, each directory in its listing order, a
  // subdirectory's own entries right after the subdirectory.
  struct ScanOrder {
    bool operator()(const Job& a, const Job& b) const;
  };
  // One thread's reused buffers.
  struct WorkerBuffers;
  // What is kept from search to search.
  struct Storage;
  static Storage& TheStorage();

  // The index of the entry the cursor stands on, when it stands in the
  // listing of the directory the look-ahead is in.
  std::optional<std::uint32_t> CursorIndex(const ScanCursor& cursor) const;
  // Waits, on the GUI thread, until a worker has ended the job of an entry:
  // a moment of spinning first, as most jobs are a small file, then asleep
  // on the state itself. A worker stores the outcome before it looks at
  // waitingFor_, and the GUI thread sets waitingFor_ before it looks at the
  // outcome, so one of them sees the other; only the job waited for wakes
  // the GUI thread, and neither side takes the engine's lock for it.
  State WaitWhileRunning(std::atomic<State>& state);
  // Wakes as many sleeping workers as there are jobs for.
  void WakeWorkers() REQUIRES(lock_);
  // A job has ended that waited (or did not) for the disk or the network:
  // jobs that keep waiting let every worker take jobs, a long run of jobs
  // that do not brings them back to one per processor.
  void NoteWaits(bool waited) REQUIRES(lock_);
  // A worker's loop, until the engine stops; workers are ranked from 0, and
  // those ranked beyond the ones allowed to take jobs wait aside.
  void Work(WorkerBuffers& buffers, int rank);
  // Starts up to `threads` workers, as many as can be started.
  void StartWorkers(int threads, const std::shared_ptr<LookAheadEngine>& self);
  // Whether the hits known reach the scan's cap: no file is opened then.
  bool Capped() const;
  // Whether a node is one of the directories the scan is in.
  bool OnStack(const Node* node) const;
  // With a probe installed, waits on the GUI thread until every worker is
  // parked with nothing it may start, then lets the probe look.
  void Settle();
  // A worker about to list waits while the probe holds listings back.
  void HoldListing();
  // Whether a queued job may start now (lock held).
  bool Startable() REQUIRES(lock_);
  // Whether a node is in use, not recycled (lock held).
  bool IsLive(const Node* node) const REQUIRES(lock_);
  // The first jobs in the scan's order that may start now, each marked
  // running (lock held): one listing, or up to AnswersAtOnce files of one
  // directory.
  std::size_t Pick(std::array<Job, AnswersAtOnce>& jobs, bool answersOnly) REQUIRES(lock_);
  // Lists the subdirectory of a job marked running, for the scan itself or
  // ahead of it; the lock is held on entry and on return, not meanwhile.
  void Run(const Job& job, WorkerBuffers& buffers, bool forScan = false) REQUIRES(lock_);
  // Room for GrowthStep more entries in the wide listing under way of
  // `node`: waits for it unless the scan waits for the listing; false when
  // the listing is no longer wanted (the lock is not held). Where the job's
  // waits are `watched`, those for room are set aside as none of the disk's.
  bool GrowListing(Node& node, bool watched);
  // Whether no other wide listing under way that the scan does not wait for
  // comes before `node` in the scan's order (lock held).
  bool FirstGrowing(const Node& node) const REQUIRES(lock_);
  // Reads the files of jobs marked running, all of one directory; the lock
  // is held on entry and on return, not meanwhile.
  void Answer(std::span<const Job> jobs, WorkerBuffers& buffers, bool reader) REQUIRES(lock_);
  // A listing has ended: a worker held back by the listings under way may
  // take the next (lock held).
  void ListingEnded() REQUIRES(lock_);
  // Stores the outcome of a job and wakes the GUI thread if it waits for it.
  void Finish(std::atomic<State>& state, State outcome);
  // Lists a directory into `node` (see LookAheadNode::List) and marks the
  // jobs it brings: its subdirectories, and its files that are candidates.
  bool List(Node& node, int parentFd, const char* name, DirectoryListing& raw,
            const std::function<bool()>* grow = nullptr);
  // Marks the jobs a listing just made brings: its subdirectories, and its
  // files that are candidates.
  bool Mark(Node& node);
  // The scan waits for the listing under way into `listing` (null: none):
  // where it waits for room, it goes on (lock held).
  void Want(Node* listing) REQUIRES(lock_);
  // Wide listings waiting for room look at it again (lock held).
  void WakeRoomWaiters() REQUIRES(lock_);
  // Where there are more workers than processors: then their jobs' waits
  // are looked at, and a worker takes fewer candidates at a time.
  bool MoreWorkersThanProcessors() const REQUIRES(lock_) {
    return allAllowed_ > processorsAllowed_;
  }
  // Unhooks a node from the node it was listed for (lock held).
  void Detach(Node* node) REQUIRES(lock_);
  // A directory, or the part of one, the scan is done with, handed to the
  // workers to retire (GUI thread).
  void HandBack(Node* node);
  // Queues the jobs of a directory just listed: each subdirectory, and the
  // directory once for its candidates, at the first of them.
  void Publish(Node& node) REQUIRES(lock_);
  // The first candidate of `node` from `from` on still queued, or
  // NoCursor.
  static std::uint32_t NextQueuedAnswer(Node& node, std::uint32_t from);
  // Puts the directory back in the queue of answers at its next candidate
  // still queued, if any; false where the queue has no room.
  bool QueueAnswers(Node& node, std::uint32_t from) REQUIRES(lock_);
  // The scan is done with a node: its queued jobs go, and so does every
  // subdirectory it never entered; the node itself once no job reads it.
  void Retire(Node* node) REQUIRES(lock_);
  // A node from storage, live.
  Node* NewNode() REQUIRES(lock_);
  // Returns a node to storage; its descriptor is closed outside the lock by
  // the next worker to go round its loop, or at the end.
  void Recycle(Node* node) REQUIRES(lock_);

  std::optional<ContentsQuestion> question_;
  VirtualMounts mounts_;  // The table as the search began: workers never see it reloaded.

  BriefLock lock_;
  std::condition_variable_any work_;  // A job was queued or room freed.
  std::set<Job, ScanOrder> listings_ GUARDED_BY(lock_);
  std::set<Job, ScanOrder> answers_ GUARDED_BY(lock_);  // One job a directory.
  std::size_t queuedAnswers_ GUARDED_BY(lock_) = 0;     // Candidates in them.
  std::vector<Node*> live_ GUARDED_BY(lock_);           // Every node not recycled.
  // The directories the scan is in, outermost first (GUI thread).
  std::vector<Node*> stack_;
  std::vector<Node*> leaving_;  // Left by the scan, not handed back yet (GUI thread).
  // Left by the scan, for a worker to retire.
  std::vector<Node*> retiring_ GUARDED_BY(lock_);
  // Descriptors of recycled nodes, to close outside the lock.
  std::vector<SharedFd> closing_ GUARDED_BY(lock_);
  // Entries held in listings, those under way included, and their bound.
  std::size_t liveEntries_ GUARDED_BY(lock_) = 0;
  std::size_t maxEntries_ GUARDED_BY(lock_) = 0;
  std::size_t mostLiveEntries_ GUARDED_BY(lock_) = 0;
  std::condition_variable_any room_;              // Entries were let go, or a listing is wanted.
  std::atomic<int> roomWaiters_ = 0;              // Wide listings waiting there.
  std::vector<Node*> growing_ GUARDED_BY(lock_);  // Wide listings under way,
  std::size_t growingEntries_ GUARDED_BY(lock_) = 0;  // and their entries.
  std::size_t idle_ GUARDED_BY(lock_) = 0;            // Workers waiting for a job.
  // Workers that only read candidates, with tables of descriptors of their
  // own, wait here.
  std::condition_variable_any readWork_;
  std::size_t idleReaders_ GUARDED_BY(lock_) = 0;
  std::size_t readers_ GUARDED_BY(lock_) = 0;
  std::condition_variable_any aside_;            // More workers may take jobs.
  std::size_t asideIdle_ GUARDED_BY(lock_) = 0;  // Workers waiting there.
  // Workers that may take jobs: those ranked below. One per processor, or
  // all while jobs wait; how many jobs in a row did not wait.
  int allowed_ GUARDED_BY(lock_) = 0;
  int processorsAllowed_ GUARDED_BY(lock_) = 0;
  int allAllowed_ GUARDED_BY(lock_) = 0;
  std::size_t calmJobs_ GUARDED_BY(lock_) = 0;
  std::size_t waitScore_ GUARDED_BY(lock_) = 0;
  std::atomic<std::size_t> knownHits_ = 0;
  std::atomic<std::atomic<State>*> waitingFor_ = nullptr;  // The job the GUI thread waits for.
  std::atomic<bool> stopping_ = false;
  // Set at the end and when giving back: files being read are left at
  // once, the scan reads what it still wants itself.
  std::atomic<bool> readNoMore_ = false;
  // The bounds on descriptors: directories held open, files open at once.
  std::size_t maxNodes_ GUARDED_BY(lock_) = 0;
  std::size_t maxFiles_ GUARDED_BY(lock_) = 0;
  // Listings under way, and the most at once.
  std::size_t listingsRunning_ GUARDED_BY(lock_) = 0;
  std::size_t maxListings_ GUARDED_BY(lock_) = 0;
  std::size_t openFiles_ GUARDED_BY(lock_) = 0;
  LookAheadCounts counts_;  // GUI thread.
  // Directories the scan leaves before it hands them back, unless they
  // have this many entries (GUI thread).
  std::size_t leftBatch_ = 1;
  std::size_t wideListing_ = 0;
  // Entries of one part of a directory's listing at the most.
  std::size_t partEntries_ = 0;
  std::vector<WorkerBuffers*> buffers_;  // The GUI thread's, then one per worker.
  int workers_ = 0;
  // The workers still running, told to Stop as each lets go of the engine:
  // kept apart from it, since the last to let go ends it.
  struct Running {
    std::mutex mutex;
    std::condition_variable ended;
    int count = 0;
  };
  std::shared_ptr<Running> running_;
  LookAheadProbe* probe_ = nullptr;  // A test's, or null.
  std::vector<pthread_t> threads_;   // Joined once they end, else left to end alone.
};

}  // namespace platform
