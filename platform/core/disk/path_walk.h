#pragma once
// A change of directory worked out on the side of a drive's directory stack:
// the levels kept from its current ones, those newly opened, and the DOS path
// they make. Nothing of the stack changes until Commit().

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "platform/core/disk/directory_stack.h"

namespace platform {

class PathWalk {
 public:
  // Starts at the stack's root, or at its current directory; the stack must be open.
  PathWalk(DirectoryStack& stack, bool fromRoot);
  PathWalk(const PathWalk&) = delete;
  PathWalk& operator=(const PathWalk&) = delete;

  // The descriptor of the directory reached so far (owned by the walk or the stack).
  int Top() const { return Reached().fd.Get(); }
  // The DOS path of the directory reached so far, in the host's case.
  const std::string& DosPath() const { return dosPath_; }

  // Applies every component of a relative path; false at the first that fails.
  bool Apply(std::string_view path);
  // Applies one component: ".", ".." (which stays at the root) or a name,
  // resolved case-insensitively; false when the name is no directory to enter.
  bool Step(std::string_view component);
  // Makes the directory reached the stack's current one.
  void Commit();

 private:
  const DirectoryStack::Level& Reached() const {
    return opened_.empty() ? stack_.LevelAt(kept_ - 1) : opened_.back();
  }
  std::size_t TopLength() const { return Reached().dosLength; }
  void Leave();
  bool Enter(std::string_view name);

  DirectoryStack& stack_;
  std::size_t kept_;
  std::vector<DirectoryStack::Level> opened_;
  std::string dosPath_;
};

}  // namespace platform
