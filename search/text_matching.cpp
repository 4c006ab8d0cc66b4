// The matchers and their preparation: ASCII upper-casing, the shift table of
// the contents search, the name test and the block-by-block contents test.

#include "text_matching.h"

#include <algorithm>
#include <array>
#include <cstddef>

#include "../app/main_window.h"
#include "../platform/file_reader.h"
#include "../platform/window_services.h"

std::array<std::int16_t, 256> SkipTable{};

namespace {

// The contents search reads and searches the file in blocks of this size.
constexpr std::size_t BlockSize = 1024;

void AnnounceHit() {
  if (BeepWhenFound) platform::MessageBeep(0);
}

// SkipTable looked up by a file byte as it is stored, the upper-casing of
// that byte done in advance; rebuilt whenever SkipTable has changed.
const std::array<int, 256>& ShiftsByFileByte() {
  static std::array<std::int16_t, 256> source{};
  static std::array<int, 256> shifts{};
  static bool built = false;
  if (!built || source != SkipTable) {
    source = SkipTable;
    // A shift below 1 could only come from a table not built for this text;
    // it would stall the search, so it moves on by one.
    for (int b = 0; b < 256; ++b) {
      shifts[b] = std::max<int>(1, SkipTable[UpperCaseByte(static_cast<unsigned char>(b))]);
    }
    built = true;
  }
  return shifts;
}

}  // namespace

void UpperCaseText(std::span<char> text) {
  for (char& c : text) {
    if (c == '\0') break;
    c = static_cast<char>(UpperCaseByte(static_cast<unsigned char>(c)));
  }
}

void BuildSkipTable(std::string_view text, int length) {
  const int m = std::clamp(length, 0, static_cast<int>(text.size()));
  for (int b = 0; b < 256; ++b) {
    SkipTable[b] = static_cast<std::int16_t>(m + 1);
    for (int j = 0; j < m; ++j) {
      if (UpperCaseByte(static_cast<unsigned char>(text[j])) == b) {
        SkipTable[b] = static_cast<std::int16_t>(m - j);
      }
    }
  }
}

bool MainWindow::NameMatches(std::string_view name, std::string_view text) {
  // Names keep their case on this host, so the name is upper-cased as it is
  // compared; the text arrives upper-cased already.
  const std::size_t n = name.size();
  const std::size_t m = text.size();
  if (m > n) return false;
  for (std::size_t i = 0; i + m <= n; ++i) {
    std::size_t k = 0;
    while (k < m && UpperCaseByte(static_cast<unsigned char>(name[i + k])) ==
                        static_cast<unsigned char>(text[k])) {
      ++k;
    }
    if (k == m) {
      AnnounceHit();
      return true;
    }
  }
  return false;
}

bool MainWindow::ContentsMatch(std::string_view name, std::string_view text) {
  platform::FileReader file;
  if (!file.Open(name)) return false;

  const int m = static_cast<int>(text.size());
  const std::array<int, 256>& shifts = ShiftsByFileByte();
  std::array<char, BlockSize> block;
  const auto* bytes = reinterpret_cast<const unsigned char*>(block.data());
  const auto* upperText = reinterpret_cast<const unsigned char*>(text.data());
  for (;;) {
    if (file.AtEnd()) return false;
    const int r = static_cast<int>(file.Read(block));
    // A failed read, or a file that shrank since the end test, is no match;
    // an empty block must not count as a hit for an empty text either.
    if (file.Failed() || r == 0) return false;

    bool hit = false;
    int pos = 0;
    while (pos + m <= r) {
      int j = 0;
      while (j < m && upperText[j] == UpperCaseByte(bytes[pos + j])) ++j;
      if (j == m) {
        hit = true;
        break;
      }
      if (pos + m == r) break;
      pos += shifts[bytes[pos + m]];
    }
    if (hit) {
      file.Close();
      AnnounceHit();
      return true;
    }
  }
}
