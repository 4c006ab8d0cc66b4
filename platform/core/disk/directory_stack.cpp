// Entering and leaving directories on a drive's stack of descriptors.

#include "platform/core/disk/directory_stack.h"

#include <fcntl.h>
#include <linux/openat2.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstring>
#include <iterator>

#include "platform/core/disk/dos_path.h"
#include "platform/core/disk/virtual_mounts.h"

namespace platform {

namespace {

constexpr int DirectoryFlags = O_RDONLY | O_DIRECTORY | O_CLOEXEC;
// A root is only passed through on the way to a directory below it: search
// permission is all it needs. Listing it opens it again for reading.
constexpr int PassFlags = O_PATH | O_DIRECTORY | O_CLOEXEC;

// Identities are unique in the process, across drives and resets.
std::uint64_t NewLevelId() {
  static std::uint64_t lastLevelId = 0;
  return ++lastLevelId;
}

// Opens "name/." below a directory, refusing a symbolic link anywhere on the
// way; -1 with errno ENOSYS where the system cannot refuse links so.
int OpenWithoutLinks(int parent, const char* path, int flags) {
  static bool unavailable = false;
  if (!unavailable) {
    open_how how{};
    how.flags = static_cast<std::uint64_t>(flags);
    how.resolve = RESOLVE_NO_SYMLINKS;
    long fd = syscall(SYS_openat2, parent, path, &how, sizeof how);
    // Some sandboxes refuse system calls they do not know with EPERM.
    if (fd >= 0 || (errno != ENOSYS && errno != EPERM)) {
      return static_cast<int>(fd);
    }
    unavailable = true;
  }
  errno = ENOSYS;
  return -1;
}

}  // namespace

DirectoryStack::Level::Level(UniqueFd descriptor, std::size_t dosPathLength)
    : fd(std::move(descriptor)), dosLength(dosPathLength), id(NewLevelId()) {}

DirectoryStack::Level::Level(SharedFd descriptor, std::size_t dosPathLength, std::uint64_t identity)
    : fd(std::move(descriptor)), dosLength(dosPathLength), id(identity) {}

DirectoryStack::DirectoryStack(char letter) { Reset(letter); }

void DirectoryStack::Reset(char letter) {
  DropLevelsFrom(0);
  dosPath_ = std::string(1, letter) + ":\\";
}

bool DirectoryStack::OpenRoot(const std::string& hostRoot) {
  if (IsOpen()) {
    return true;
  }
  UniqueFd fd(open(hostRoot.c_str(), PassFlags));
  if (!fd.IsOpen() || VirtualMounts::Instance().IsVirtualDirectory(fd.Get())) {
    return false;
  }
  levels_.emplace_back(std::move(fd), 3);
  dosPath_.resize(3);
  return true;
}

// One opening of "name/." that follows no symbolic link, so a directory
// swapped for a link since the listing is not entered. It also proves the
// directory searchable, which a listing of its own would need, so the
// listing may then read this very descriptor.
bool DirectoryStack::EnterChild(const ScanCursor& cursor) {
  const std::string_view name = cursor.name;
  const Level& top = levels_.back();
  std::size_t length = ChildPathLength(top.dosLength, name.size());
  if (length > MaxPathLength) {
    errno = ENAMETOOLONG;
    return false;
  }
  // A directory the look-ahead has already opened and listed needs no
  // opening of its own; its listing is taken by the search that follows.
  if (helper_ != nullptr) {
    const std::uint64_t id = NewLevelId();
    PreparedDirectory prepared = helper_->TakeDirectory(cursor, id);
    if (prepared.fd.IsOpen()) {
      PushChild(Level(std::move(prepared.fd), length, id), name, prepared.device, prepared.inode);
      return true;
    }
  }
  std::array<char, MaxPathLength + 3> path;
  name.copy(path.data(), name.size());
  bool searchable = false;
  auto open = [&] {
    std::memcpy(path.data() + name.size(), "/.", 3);
    UniqueFd fd(OpenWithoutLinks(top.fd.Get(), path.data(), DirectoryFlags));
    searchable = fd.IsOpen();
    if (!fd.IsOpen() && (errno == EACCES || errno == ENOSYS)) {
      // Readable but not searchable: entered all the same, and listed as
      // any other directory would be (which then fails). Where links cannot
      // be refused on the way, the name alone is opened, refusing a link,
      // and the listing opens the directory again.
      path[name.size()] = '\0';
      fd.Reset(openat(top.fd.Get(), path.data(), DirectoryFlags | O_NOFOLLOW));
    }
    return fd;
  };
  UniqueFd fd = open();
  // Short of descriptors or memory the helper gives back what it holds: the
  // scan never passes a directory over for it.
  if (!fd.IsOpen() && LacksRoom(errno) && helper_ != nullptr && helper_->GiveBack()) {
    fd = open();
  }
  if (!fd.IsOpen()) {
    return false;
  }
  // The scan never meets a virtual mount point listed as such, but one
  // mounted since the listing it can.
  dev_t device = 0;
  ino_t inode = 0;
  if (VirtualMounts::Instance().IsVirtualDirectory(fd.Get(), &device, &inode)) {
    errno = EACCES;
    return false;
  }
  PushChild(Level(std::move(fd), length), name, device, inode).fresh = searchable;
  return true;
}

DirectoryStack::Level& DirectoryStack::PushChild(Level level, std::string_view name, dev_t device,
                                                 ino_t inode) {
  if (levels_.back().dosLength != 3) {
    dosPath_.push_back('\\');
  }
  dosPath_.append(name);
  Level& child = levels_.emplace_back(std::move(level));
  child.device = device;
  child.inode = inode;
  return child;
}

void DirectoryStack::LeaveToParent() {
  if (levels_.size() <= 1) {
    return;
  }
  DropLevelsFrom(levels_.size() - 1);
  dosPath_.resize(levels_.back().dosLength);
}

FreshDirectory DirectoryStack::TakeFresh() {
  Level& level = levels_.back();
  if (!level.fresh) {
    return {};
  }
  level.fresh = false;
  return {level.fd, level.device, level.inode};
}

void DirectoryStack::Replace(std::size_t kept, std::vector<Level> opened, std::string dosPath) {
  DropLevelsFrom(kept);
  levels_.insert(levels_.end(), std::make_move_iterator(opened.begin()),
                 std::make_move_iterator(opened.end()));
  dosPath_ = std::move(dosPath);
}

// The helper hears of every level left, innermost first, as it stacked them;
// a descriptor it shares is closed by whichever of the two lets go last.
void DirectoryStack::DropLevelsFrom(std::size_t first) {
  while (levels_.size() > first) {
    if (helper_ != nullptr) {
      helper_->Left(levels_.back().id);
    }
    levels_.pop_back();
  }
}

}  // namespace platform
