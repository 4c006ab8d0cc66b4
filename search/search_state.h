#pragma once
// The found-files table and the mode of the latest search.

#include <array>
#include <cstdint>
#include <memory>

inline constexpr int MaxFound = 256;
// Heap copies of the full paths found by the latest search, in the order of discovery.
extern std::array<std::unique_ptr<char[]>, MaxFound> FoundFiles;
extern std::int16_t FoundCount;
// True: entries are tested by name; false: by contents.
extern bool NameMode;
