#pragma once
// Preparation of the matchers: upper-casing and the contents search's shifts.

#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "platform/core/lookahead/contents_question.h"

// The 256 shifts of the contents search, indexed by an upper-cased byte.
extern std::array<std::int16_t, 256> SkipTable;

// Upper-cases the ASCII letters of a NUL-terminated text in place.
void UpperCaseText(std::span<char> text);
// Fills SkipTable from a text and its length in bytes.
void BuildSkipTable(std::string_view text, int length);

// The contents search's text and, for every byte as a file stores it, the
// shift that SkipTable gives its upper case: made once, read by any thread.
struct ContentsPattern {
  std::string text;  // Upper-cased.
  std::array<int, 256> shifts{};
};
// The pattern of an upper-cased text with SkipTable's shifts as they stand.
ContentsPattern MakeContentsPattern(std::string_view upperText);
// Whether the text occurs anywhere in the bytes, ASCII case ignored; an
// empty text occurs in any bytes but none. Pure: the look-ahead's workers
// and the scan itself both ask it.
bool BytesHold(std::span<const unsigned char> bytes, const ContentsPattern& pattern);
// The contents question of an upper-cased text with SkipTable's shifts as
// they stand, for the scan and the look-ahead alike: BytesHold over runs
// that overlap by the text's length less one, keyed by the text. No
// candidate filter, no cap.
platform::ContentsQuestion MakeContentsQuestion(std::string_view upperText);
