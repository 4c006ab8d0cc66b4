// The matchers and their preparation: ASCII upper-casing, the shift table of
// the contents search, the name test and the block-by-block contents test.

#include "search/text_matching.h"

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstring>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "app/main_window.h"
#include "platform/core/disk/drives.h"
#include "platform/core/disk/file_reader.h"
#include "platform/core/disk/scan_helper.h"
#include "platform/core/posix/ascii.h"
#include "platform/core/window/window_services.h"

std::array<std::int16_t, 256> SkipTable{};

namespace {

// The ASCII upper case of a byte as the tables index it.
unsigned char UpperByte(unsigned char c) {
  return static_cast<unsigned char>(platform::AsciiUpper(static_cast<char>(c)));
}

// The contents search reads and searches the file in blocks of this size.
constexpr std::size_t BlockSize = 1024;
// Blocks read before each search.
constexpr int BlocksAtOnce = 4;

void AnnounceHit() {
  if (BeepWhenFound) {
    platform::MessageBeep(0);
  }
}

// The question of the latest text, rebuilt whenever the text or SkipTable
// has changed (GUI thread only).
const platform::ContentsQuestion& QuestionOf(std::string_view text) {
  static std::array<std::int16_t, 256> source{};
  static auto* question = new platform::ContentsQuestion;
  static bool built = false;
  if (!built || source != SkipTable || question->key != text) {
    source = SkipTable;
    *question = MakeContentsQuestion(text);
    built = true;
  }
  return *question;
}

}  // namespace

void UpperCaseText(std::span<char> text) {
  for (char& c : text) {
    if (c == '\0') {
      break;
    }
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
  if (m > n) {
    return false;
  }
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

ContentsPattern MakeContentsPattern(std::string_view upperText) {
  ContentsPattern pattern;
  pattern.text.assign(upperText);
  // A shift below 1 could only come from a table not built for this text;
  // it would stall the search, so it moves on by one.
  for (int b = 0; b < 256; ++b) {
    pattern.shifts[b] = std::max<int>(1, SkipTable[UpperByte(static_cast<unsigned char>(b))]);
  }
  return pattern;
}

namespace {

// The search of BytesHold without vector instructions.
bool ScalarBytesHold(std::span<const unsigned char> bytes, const ContentsPattern& pattern) {
  const unsigned char* data = bytes.data();
  const int n = static_cast<int>(bytes.size());
  const int m = static_cast<int>(pattern.text.size());
  if (m == 0) {
    return n > 0;
  }
  if (n < m) {
    return false;
  }
  const auto* upperText = reinterpret_cast<const unsigned char*>(pattern.text.data());
  const int lastStart = n - m;

  // The starts are cut into four lanes searched in turn, a step each, which
  // lets the processor overlap their lookups instead of waiting on each one.
  // A lane holds the starts, not the bytes: a window may run into the next
  // lane, so an occurrence across the cut is found. One step compares the
  // window at pos from its first byte, stopping at the first difference;
  // the byte just after the window decides the shift, and a position past
  // the lane's last start ends the lane.
  auto step = [&](int& pos, const int last) {
    if (pos > last) {
      return false;
    }
    int j = 0;
    while (j < m && upperText[j] == UpperByte(data[pos + j])) {
      ++j;
    }
    if (j == m) {
      return true;
    }
    pos = pos == lastStart ? last + 1 : pos + pattern.shifts[data[pos + m]];
    return false;
  };
  const int lane = lastStart / 4 + 1;
  int pos0 = 0, pos1 = lane, pos2 = 2 * lane, pos3 = 3 * lane;
  const int last0 = std::min(lane - 1, lastStart), last1 = std::min(2 * lane - 1, lastStart),
            last2 = std::min(3 * lane - 1, lastStart), last3 = lastStart;
  while (pos0 <= last0 || pos1 <= last1 || pos2 <= last2 || pos3 <= last3) {
    if (step(pos0, last0) || step(pos1, last1) || step(pos2, last2) || step(pos3, last3)) {
      return true;
    }
  }
  return false;
}

}  // namespace

bool BytesHold(std::span<const unsigned char> bytes, const ContentsPattern& pattern) {
  const std::size_t n = bytes.size();
  const std::size_t m = pattern.text.size();
  std::size_t start = 0;
#if defined(__SSE2__)
  // Sixteen starts at a time: a start is a candidate when the bytes there
  // and m - 1 further on equal the text's first and last, ASCII case
  // ignored; only candidates are compared in full. A letter is compared
  // with the 0x20 bit set on both sides, which makes its two cases one and
  // no other byte either; any other byte is compared as it stands.
  if (m >= 1 && n >= m + 15) {
    const unsigned char* data = bytes.data();
    const auto* upperText = reinterpret_cast<const unsigned char*>(pattern.text.data());
    auto isLetter = [](unsigned char c) { return c >= 'A' && c <= 'Z'; };
    const unsigned char first = upperText[0];
    const unsigned char last = upperText[m - 1];
    const __m128i firstFold = _mm_set1_epi8(static_cast<char>(isLetter(first) ? 0x20 : 0));
    const __m128i firstWant =
        _mm_set1_epi8(static_cast<char>(isLetter(first) ? first | 0x20 : first));
    const __m128i lastFold = _mm_set1_epi8(static_cast<char>(isLetter(last) ? 0x20 : 0));
    const __m128i lastWant = _mm_set1_epi8(static_cast<char>(isLetter(last) ? last | 0x20 : last));
    for (; start + (m - 1) + 16 <= n; start += 16) {
      const __m128i heads = _mm_loadu_si128(reinterpret_cast<const __m128i*>(data + start));
      const __m128i tails = _mm_loadu_si128(reinterpret_cast<const __m128i*>(data + start + m - 1));
      const __m128i candidates =
          _mm_and_si128(_mm_cmpeq_epi8(_mm_or_si128(heads, firstFold), firstWant),
                        _mm_cmpeq_epi8(_mm_or_si128(tails, lastFold), lastWant));
      for (unsigned mask = static_cast<unsigned>(_mm_movemask_epi8(candidates)); mask != 0;
           mask &= mask - 1) {
        const std::size_t at = start + static_cast<std::size_t>(__builtin_ctz(mask));
        std::size_t j = 1;
        while (j < m && upperText[j] == UpperByte(data[at + j])) {
          ++j;
        }
        if (j >= m) {
          return true;
        }
      }
    }
  }
#endif
  if (start == 0) {
    return ScalarBytesHold(bytes, pattern);
  }
  // The starts left over, with the bytes their windows need.
  return start + m <= n && ScalarBytesHold(bytes.subspan(start), pattern);
}

bool MainWindow::ContentsMatch(std::string_view name, std::string_view text) {
  platform::ScanHelper* helper = platform::TheScanHelper();
  const platform::ScanCursor& cursor = platform::TheScanCursor();
  switch (helper != nullptr && cursor.At(platform::CurrentDirectoryId(), name)
              ? helper->TakeAnswer(cursor, text)
              : platform::PreparedAnswer::Unknown) {
    case platform::PreparedAnswer::Holds:
      AnnounceHit();
      return true;
    case platform::PreparedAnswer::Lacks:
      return false;
    case platform::PreparedAnswer::Unknown:
      break;
  }

  platform::FileReader file;
  if (!file.Open(name)) {
    return false;
  }
  // The file is read in blocks, a few at a time, each run of them asked as
  // the workers ask their chunks.
  auto read = [&file](std::span<unsigned char> run) {
    std::size_t filled = 0;
    for (int count = 0; count < BlocksAtOnce && !file.AtEnd(); ++count) {
      const std::size_t r =
          file.Read(std::span<char>(reinterpret_cast<char*>(run.data()) + filled, BlockSize));
      filled += r;
      // The end of the file, a failed read, or a file that shrank since the
      // end test ends the reading.
      if (file.Failed() || r == 0) {
        break;
      }
    }
    return filled;
  };
  std::array<unsigned char, platform::MaxContentsOverlap + BlockSize * BlocksAtOnce> buffer;
  if (platform::RunsHoldText(QuestionOf(text), buffer, read) != true) {
    return false;
  }
  file.Close();
  if (helper != nullptr) {
    helper->NoteHit();
  }
  AnnounceHit();
  return true;
}

platform::ContentsQuestion MakeContentsQuestion(std::string_view upperText) {
  platform::ContentsQuestion question;
  question.holds = [pattern = MakeContentsPattern(upperText)](
                       std::span<const unsigned char> bytes) { return BytesHold(bytes, pattern); };
  question.overlap = upperText.empty() ? 0 : upperText.size() - 1;
  question.key.assign(upperText);
  return question;
}
