#pragma once
// Preparation of the matchers: upper-casing and the contents search's shifts.

#include <array>
#include <cstdint>
#include <span>
#include <string_view>

// The 256 shifts of the contents search, indexed by an upper-cased byte.
extern std::array<std::int16_t, 256> SkipTable;

// Upper-cases the ASCII letters of a NUL-terminated text in place.
void UpperCaseText(std::span<char> text);
// Fills SkipTable from a text and its length in bytes.
void BuildSkipTable(std::string_view text, int length);
