#pragma once
// Where the directory services take what the look-ahead prepared. Each call
// answers nothing (-1, null, Unknown) while no look-ahead runs, so the
// services then do exactly what they do without one. GUI thread only.

#include <sys/types.h>

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/core/posix/posix_io.h"

namespace platform {

// One directory's entries as FindNext would deliver them (already filtered
// and typed), in the host's order; "." and ".." are not among them.
struct PreparedListing {
  struct Entry {
    std::uint32_t nameOffset = 0;  // Into names, where the name is NUL-terminated.
    std::uint32_t nameLength = 0;
    unsigned attributes = 0;
    unsigned char type = 0;  // DT_* as listed.
  };
  std::vector<Entry> entries;
  std::string names;
  // How many entries FindNext has taken; the latest taken is entries[next - 1].
  std::size_t next = 0;

  std::string_view Name(const Entry& entry) const {
    return {names.data() + entry.nameOffset, entry.nameLength};
  }
};

// A descriptor the look-ahead opened of a directory, for the caller to own.
struct PreparedDirectory {
  UniqueFd fd;  // Empty when nothing is prepared.
  dev_t device = 0;
  ino_t inode = 0;
};

// The look-ahead's own descriptor of `name`, a subdirectory of the directory
// with identity `parentId` that its listing delivered last, when it has
// opened it and the name still leads to that directory. The caller enters
// it, says so with NoteDirectoryEntered, and hands the descriptor back with
// NoteDirectoryLeft: the workers read it until then.
PreparedDirectory TakePreparedDirectory(std::uint64_t parentId, std::string_view name);
// The directory just taken is now current, with this identity.
void NoteDirectoryEntered(std::uint64_t directoryId);
// The prepared listing of the directory with this identity, once: a second
// search of it lists it itself. Valid until the directory is left.
PreparedListing* TakePreparedListing(std::uint64_t directoryId);
// The directory with this identity is left for its parent (or dropped);
// takes `descriptor` when it is the one TakePreparedDirectory gave, and
// leaves any other for the caller to close.
void NoteDirectoryLeft(std::uint64_t directoryId, UniqueFd& descriptor);

}  // namespace platform
