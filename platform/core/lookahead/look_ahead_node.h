#pragma once
// One directory the look-ahead has listed (or is listing): its descriptor,
// its prepared listing, and the state of each entry's job, kept from one
// search to the next so that its storage is allocated once.

#include <sys/types.h>

#include <algorithm>
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/core/disk/directory_listing.h"
#include "platform/core/disk/scan_helper.h"
#include "platform/core/disk/virtual_mounts.h"
#include "platform/core/posix/posix_io.h"

namespace platform {

struct LookAheadNode {
  // The state of one entry's job: listing a subdirectory or reading a file.
  // Claimed: the scan reads the file itself, no worker may start it.
  enum class State : std::uint8_t { None, Queued, Running, Ready, Failed, Holds, Lacks, Claimed };

  // The states of a listing's entries, read by the GUI thread without the
  // engine's lock; the array is kept from one directory to the next.
  class EntryStates {
   public:
    void Assign(std::size_t count) {
      if (count > capacity_) {
        const std::size_t capacity = std::max(count, 2 * capacity_);
        data_ = std::make_unique<std::atomic<State>[]>(capacity);
        capacity_ = capacity;
      }
      size_ = count;
      for (std::size_t i = 0; i < count; ++i) {
        data_[i].store(State::None, std::memory_order_relaxed);
      }
    }
    // Gives the array's memory back.
    void Release() {
      data_.reset();
      size_ = 0;
      capacity_ = 0;
    }
    std::size_t size() const { return size_; }
    std::atomic<State>& operator[](std::size_t i) { return data_[i]; }

   private:
    std::unique_ptr<std::atomic<State>[]> data_;
    std::size_t size_ = 0;
    std::size_t capacity_ = 0;
  };

  // Lists a directory as FindFirst/FindNext would deliver it: `name` below
  // the directory `parentFd` (never through a link), or the directory
  // `parentFd` itself, every entry's state None. False when it cannot be
  // opened and searched or lies on a virtual file system: the scan then
  // does it itself. A directory of more than `partEntries` entries is
  // listed in parts: the listing keeps where the rest begins, and its next
  // part is listed by ListNextPart.
  // A worker that cannot get memory for it leaves it the same way. A wide
  // listing asks `grow`, when given, before each further GrowthStep
  // entries, and ends (false) when it says no.
  static constexpr std::size_t GrowthStep = 256;
  bool List(int parentFd, const char* name, DirectoryListing& raw, VirtualMounts& mounts,
            std::size_t partEntries, const std::function<bool()>* grow = nullptr);
  // Lists the part after that of `before`, of the same directory.
  bool ListNextPart(const LookAheadNode& before, DirectoryListing& raw, std::size_t partEntries,
                    const std::function<bool()>* grow);
  // The state of an entry's job, or past the entries, of the job that lists
  // the next part.
  std::atomic<State>& StateOf(std::uint32_t entry) {
    return entry < listing.entries.size() ? states[entry] : nextPartState;
  }
  // Empties the node for its next use, its descriptor closed.
  void Clear();

  LookAheadNode* parent = nullptr;
  std::uint32_t index = 0;         // Of its entry in the parent's listing.
  std::vector<std::uint32_t> key;  // Entry indices from the root: the scan's order.
  SharedFd fd;                     // Shared with the scan's level while the scan is in it.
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
  bool wanted = false;                   // The scan waits for its listing.
  // The next part of a directory listed in parts, and its job's state.
  LookAheadNode* nextPart = nullptr;
  std::atomic<State> nextPartState = State::None;
  // Its one place in the queue of answers, at its first candidate still
  // queued, and the candidates queued that no worker has taken yet.
  static constexpr std::uint32_t NoCursor = static_cast<std::uint32_t>(-1);
  std::uint32_t answerCursor = NoCursor;
  std::size_t queuedAnswers = 0;
  std::size_t charged = 0;    // Entries counted while it was listed.
  std::size_t liveIndex = 0;  // In the engine's live list.

 private:
  bool ListEntries(int parentFd, const char* name, DirectoryListing& raw, VirtualMounts& mounts,
                   std::size_t partEntries, const std::function<bool()>* grow);
  // Reads the entries of the open directory from `raw` on.
  bool ReadEntries(DirectoryListing& raw, std::size_t partEntries,
                   const std::function<bool()>* grow);
  // Frees what a listing that failed holds.
  void Forget();
};

}  // namespace platform
