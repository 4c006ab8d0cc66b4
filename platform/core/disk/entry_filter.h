#pragma once
// The rules that decide whether and as what a raw directory entry is
// delivered, shared by the directory search and the look-ahead's listings so
// that both deliver exactly the same entries.

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace platform {

// Whether an entry of a directory whose DOS path is `dosPathLength` bytes
// long is delivered by its name: not "." or "..", a name that can be one
// component of a DOS path (no control characters, no backslash, which is a
// separator there, no leading "X:", a drive), and a full path within the
// DOS limit.
bool IsDeliverableName(std::size_t dosPathLength, std::string_view name);
// The attribute bits of an entry of the directory `fd` from its directory
// type, with a stat only when the type is unknown or the entry is a link;
// a leading dot makes it hidden. False for an entry that vanished, or a
// directory named in `excluded` (a virtual mount point). The name must be
// NUL-terminated in its buffer.
bool EntryAttributes(int fd, std::string_view name, unsigned char type,
                     const std::vector<std::string>& excluded, unsigned* attributes);

}  // namespace platform
