#pragma once
// The DOS attribute bits of a directory entry.

namespace platform {

inline constexpr unsigned FA_RDONLY = 0x01;
inline constexpr unsigned FA_HIDDEN = 0x02;
inline constexpr unsigned FA_SYSTEM = 0x04;
inline constexpr unsigned FA_LABEL = 0x08;
inline constexpr unsigned FA_DIREC = 0x10;
inline constexpr unsigned FA_ARCH = 0x20;

// Entries that the contents search never opens: directories, labels and
// system entries (on this host FIFOs, sockets, devices and links to
// directories).
inline constexpr unsigned NotContentsCandidate = FA_DIREC | FA_LABEL | FA_SYSTEM;

}  // namespace platform
