#pragma once
// One drive's current directory, held as a stack of open directory
// descriptors from its root down: entering a name is one openat on the top,
// and ".." goes back to the descriptor kept for the parent, so a directory
// renamed meanwhile cannot send a scan elsewhere.

#include <sys/types.h>

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/core/disk/scan_helper.h"
#include "platform/core/posix/posix_io.h"

namespace platform {

// The current directory's descriptor for one listing that reads it from its
// start, sparing the listing an opening of its own.
struct FreshDirectory {
  SharedFd fd;  // Empty when the descriptor was read already.
  dev_t device = 0;
  ino_t inode = 0;
};

class DirectoryStack {
 public:
  // One directory on the way from the root to the current one.
  struct Level {
    // A level for a newly opened directory, with an identity of its own.
    Level(UniqueFd descriptor, std::size_t dosPathLength);
    // A level for a directory shared with the scan's helper, with the
    // identity the helper was told.
    Level(SharedFd descriptor, std::size_t dosPathLength, std::uint64_t identity);

    SharedFd fd;            // Shared with a listing of it, or with the helper.
    std::size_t dosLength;  // Of the DOS path up to it ("C:\" is 3 long).
    std::uint64_t id;       // Unique to this opening of the directory.
    // Whether a listing may read the descriptor itself: opened by the scan's
    // descent, found searchable, its identity known, and not read yet.
    bool fresh = false;
    dev_t device = 0;
    ino_t inode = 0;
  };

  // The stack of a drive not opened yet, whose DOS path is "X:\".
  explicit DirectoryStack(char letter = 'A');

  // Forgets every level (a listing still reading one keeps its share) and
  // starts over, unopened, at the root of drive `letter`.
  void Reset(char letter);
  // Opens the root on first use; false when it cannot be opened or lies on a
  // virtual file system.
  bool OpenRoot(const std::string& hostRoot);
  // Whether the root is open (then there is a current directory).
  bool IsOpen() const { return !levels_.empty(); }
  // The levels from the root (0) to the current directory (Depth() - 1).
  std::size_t Depth() const { return levels_.size(); }
  const Level& LevelAt(std::size_t index) const { return levels_[index]; }
  // The current directory's level; the stack must be open.
  const Level& Top() const { return levels_.back(); }
  // The DOS path of the current directory ("C:\Docs\Letters"), in the host's case.
  const std::string& DosPath() const { return dosPath_; }

  // The scan's descent into the directory the cursor stands on, a name of
  // the current directory: the helper's descriptor of it, or one openat,
  // which follows no symbolic link. False, with errno set, when it cannot
  // be entered.
  bool EnterChild(const ScanCursor& cursor);
  // The helper told of every level it gives and of every level left (null: none).
  void SetHelper(ScanHelper* helper) { helper_ = helper; }
  // Returns to the parent; the root stays the root.
  void LeaveToParent();
  // The current directory's descriptor when it is fresh, once.
  FreshDirectory TakeFresh();
  // Keeps the first `kept` levels and puts `opened` above them, the DOS path
  // they make becoming the current one.
  void Replace(std::size_t kept, std::vector<Level> opened, std::string dosPath);

 private:
  // Pops the levels above the first `first`, each told to the helper.
  void DropLevelsFrom(std::size_t first);
  // Puts an entered subdirectory of the current directory on the stack.
  Level& PushChild(Level level, std::string_view name, dev_t device, ino_t inode);

  std::vector<Level> levels_;
  std::string dosPath_;
  ScanHelper* helper_ = nullptr;
};

}  // namespace platform
