// Working out a change of directory against the levels a drive holds.

#include "platform/core/disk/path_walk.h"

#include <fcntl.h>

#include <cerrno>

#include "platform/core/disk/dos_path.h"
#include "platform/core/disk/name_lookup.h"

namespace platform {

PathWalk::PathWalk(DirectoryStack& stack, bool fromRoot)
    : stack_(stack), kept_(fromRoot ? 1 : stack.Depth()), dosPath_(stack.DosPath()) {
  dosPath_.resize(TopLength());
}

bool PathWalk::Apply(std::string_view path) {
  PathComponents components(path);
  std::string_view component;
  while (components.Next(&component)) {
    if (!Step(component)) {
      return false;
    }
  }
  return true;
}

bool PathWalk::Step(std::string_view component) {
  if (component == ".") {
    return true;
  }
  if (component == "..") {
    Leave();
    return true;
  }
  return Enter(component);
}

void PathWalk::Leave() {
  if (!opened_.empty()) {
    opened_.pop_back();
  } else if (kept_ > 1) {
    --kept_;
  }
  dosPath_.resize(TopLength());
}

bool PathWalk::Enter(std::string_view name) {
  std::size_t length = ChildPathLength(TopLength(), name.size());
  if (length > MaxPathLength) {
    errno = ENAMETOOLONG;
    return false;
  }
  std::string found;
  // Directories on the way are only passed through: search permission is
  // all they need. Listing one opens it again for reading.
  UniqueFd fd = OpenIgnoringCase(Top(), name, O_PATH | O_DIRECTORY | O_CLOEXEC, &found);
  if (!fd.IsOpen()) {
    return false;
  }
  if (TopLength() != 3) {
    dosPath_.push_back('\\');
  }
  dosPath_.append(found);
  opened_.emplace_back(std::move(fd), length);
  return true;
}

void PathWalk::Commit() {
  stack_.Replace(kept_, std::move(opened_), dosPath_);
  opened_.clear();
}

}  // namespace platform
