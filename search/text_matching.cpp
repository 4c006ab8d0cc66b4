// The matchers and their preparation: ASCII upper-casing, the shift table of
// the contents search, the name test and the block-by-block contents test.

#include "search/text_matching.h"

#include <algorithm>
#include <array>
#include <cstddef>

#include "app/main_window.h"
#include "platform/core/ascii.h"
#include "platform/core/file_reader.h"
#include "platform/core/window_services.h"

std::array<std::int16_t, 256> SkipTable{};

namespace {

// The ASCII upper case of a byte as the tables index it.
unsigned char UpperByte(unsigned char c) {
  return static_cast<unsigned char>(platform::AsciiUpper(static_cast<char>(c)));
}

// The contents search reads and searches the file in blocks of this size.
constexpr std::size_t BlockSize = 1024;
// Blocks read ahead, so that their searches run side by side.
constexpr int BlocksAtOnce = 4;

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
      shifts[b] = std::max<int>(1, SkipTable[UpperByte(static_cast<unsigned char>(b))]);
    }
    built = true;
  }
  return shifts;
}

// Whether any of the first `count` blocks holds the text. Block i holds
// sizes[i] bytes from offset i × BlockSize of the buffer. Each block is
// searched on its own, from its first byte, so an occurrence across two
// blocks is never found; the searches take their steps in turn, which lets
// the processor overlap their lookups instead of waiting on each one.
bool AnyBlockHolds(const unsigned char* buffer, const std::array<int, BlocksAtOnce>& sizes,
                   int count, std::string_view text) {
  const auto* upperText = reinterpret_cast<const unsigned char*>(text.data());
  const int m = static_cast<int>(text.size());
  const std::array<int, 256>& shifts = ShiftsByFileByte();

  // One step of the search of a block: the window at pos is compared from its
  // first byte, stopping at the first difference; unless it matched or was
  // the block's last (at `last`), the byte just after it decides the shift.
  // A position past `last` ends the search of that block.
  auto step = [&](int& pos, const int last) {
    if (pos > last) return false;
    int j = 0;
    while (j < m && upperText[j] == UpperByte(buffer[pos + j])) ++j;
    if (j == m) return true;
    pos = pos == last ? last + 1 : pos + shifts[buffer[pos + m]];
    return false;
  };
  auto lastStart = [&](int i) {
    return i < count ? i * static_cast<int>(BlockSize) + sizes[i] - m : -1;
  };
  static_assert(BlocksAtOnce == 4, "four searches below");
  int pos0 = 0, pos1 = static_cast<int>(BlockSize), pos2 = 2 * static_cast<int>(BlockSize),
      pos3 = 3 * static_cast<int>(BlockSize);
  const int last0 = lastStart(0), last1 = lastStart(1), last2 = lastStart(2), last3 = lastStart(3);
  while (pos0 <= last0 || pos1 <= last1 || pos2 <= last2 || pos3 <= last3) {
    if (step(pos0, last0) || step(pos1, last1) || step(pos2, last2) || step(pos3, last3)) {
      return true;
    }
  }
  return false;
}

}  // namespace

void UpperCaseText(std::span<char> text) {
  for (char& c : text) {
    if (c == '\0') break;
    c = platform::AsciiUpper(c);
  }
}

void BuildSkipTable(std::string_view text, int length) {
  const int m = std::clamp(length, 0, static_cast<int>(text.size()));
  for (int b = 0; b < 256; ++b) {
    SkipTable[b] = static_cast<std::int16_t>(m + 1);
    for (int j = 0; j < m; ++j) {
      if (UpperByte(static_cast<unsigned char>(text[j])) == b) {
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
    while (k < m && platform::AsciiUpper(name[i + k]) == text[k]) {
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

  std::array<char, BlockSize * BlocksAtOnce> blocks;
  std::array<int, BlocksAtOnce> sizes{};
  for (;;) {
    // Read the next blocks; the end of the file, a failed read, or a file
    // that shrank since the end test ends the reading. An empty block must
    // not count as a hit for an empty text.
    int count = 0;
    bool ended = false;
    while (count < BlocksAtOnce && !ended) {
      ended = file.AtEnd();
      if (ended) break;
      const std::span<char> block(blocks.data() + count * BlockSize, BlockSize);
      const int r = static_cast<int>(file.Read(block));
      ended = file.Failed() || r == 0;
      if (!ended) sizes[count++] = r;
    }
    if (AnyBlockHolds(reinterpret_cast<const unsigned char*>(blocks.data()), sizes, count, text)) {
      file.Close();
      AnnounceHit();
      return true;
    }
    if (ended) return false;
  }
}
