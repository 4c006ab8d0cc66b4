#pragma once
// The program-wide state that several subsystems share.

#include <array>
#include <cstddef>
#include <cstdint>

// Paths and single-line texts fit in 256 bytes: at most 255 and the NUL.
inline constexpr std::size_t TextBufferSize = 256;
inline constexpr int MaxTextLength = 255;

// What happens after a successful launch.
inline constexpr int AfterLaunchNormal = 200;
inline constexpr int AfterLaunchMinimize = 201;
inline constexpr int AfterLaunchExit = 202;
// Set by the options dialog, read by launching, stored by the settings file.
extern int AfterLaunchMode;
// When set, every match sounds one beep.
extern bool BeepWhenFound;

// The extensions offered in the grid.
inline constexpr int MaxExtensions = 30;
inline constexpr std::size_t ExtensionKeysSize = 1025;
// WIN.INI's [Extensions] key names, NUL-separated, upper-cased; the last byte stays 0.
extern std::array<char, ExtensionKeysSize> ExtensionKeys;
// The count the key list read returned.
extern std::int16_t ExtensionKeysLength;
// Entry n (1 to ExtensionCount) is the text in ExtensionKeys that box n offers.
extern std::array<const char*, MaxExtensions + 1> ExtensionTable;
extern std::int16_t ExtensionCount;
