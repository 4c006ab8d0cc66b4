// The matchers and their preparation: ASCII upper-casing, the shift table,
// the name test and the contents search on real files.

#include "search/text_matching.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <fstream>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "platform/core/disk/drives.h"
#include "platform/core/disk/virtual_mounts.h"
#include "search/directory_valid.h"
#include "tests/support/search_session.h"

namespace driver = platform::TestDriver;
using search_session::SearchSession;

namespace {

// The search text as the Find command prepares it.
std::string Prepared(std::string_view typed) {
  std::array<char, 256> buffer{};
  std::copy(typed.begin(), typed.end(), buffer.begin());
  UpperCaseText(buffer);
  std::string text(buffer.data());
  BuildSkipTable(text, static_cast<int>(text.size()));
  return text;
}

}  // namespace

TEST(UpperCaseText, FoldsOnlyAsciiLettersAndStopsAtTheNul) {
  struct Row {
    const char* label;
    std::string before;  // May hold a NUL of its own.
    std::string after;
  };
  const std::vector<Row> rows = {
      {"letters and punctuation", "readMe_1.txt", "README_1.TXT"},
      {"bytes outside ASCII stay", "caf\xC3\xA9 \xE9", "CAF\xC3\xA9 \xE9"},
      {"the bytes after the NUL stay", std::string("ab\0cd", 5), std::string("AB\0cd", 5)},
      {"empty", "", ""},
      {"brackets next to the letters", "`az{@AZ[", "`AZ{@AZ["},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.label);
    std::vector<char> buffer(row.before.begin(), row.before.end());
    buffer.push_back('\0');
    UpperCaseText(buffer);
    EXPECT_EQ(std::string(buffer.begin(), buffer.end() - 1), row.after);
  }

  // A buffer without any NUL is folded to its end and not beyond.
  std::array<char, 4> full = {'a', 'b', 'c', 'd'};
  UpperCaseText(std::span<char>(full.data(), 3));
  EXPECT_EQ(std::string(full.data(), 4), "ABCd");
}

// The search of a run of bytes takes sixteen starts at a time and the rest
// one by one: a text at every start of runs around those sizes, in either
// case, is found, and a text that differs in its first, a middle or its
// last byte is not.
TEST(BytesHold, FindsTheTextAtEveryStartOfARun) {
  const std::vector<std::string> texts = {"Q", "@z", "ZEBRA.QUARTZ", std::string(40, 'k') + "!"};
  for (const std::string& typed : texts) {
    const std::string text = search_session::Upper(typed);
    BuildSkipTable(text, static_cast<int>(text.size()));
    const ContentsPattern pattern = MakeContentsPattern(text);
    for (std::size_t size = text.size(); size < text.size() + 70; ++size) {
      for (std::size_t at = 0; at + text.size() <= size; ++at) {
        SCOPED_TRACE(typed + ", " + std::to_string(size) + " bytes, at " + std::to_string(at));
        std::string bytes(size, 'k');
        bytes.replace(at, typed.size(), at % 2 == 0 ? typed : text);
        auto holds = [&](const std::string& run) {
          return BytesHold({reinterpret_cast<const unsigned char*>(run.data()), run.size()},
                           pattern);
        };
        ASSERT_TRUE(holds(bytes));
        for (const std::size_t changed : {std::size_t{0}, text.size() / 2, text.size() - 1}) {
          std::string other = bytes;
          // '`' is '@' with the 0x20 bit set: a different byte for a case fold.
          other[at + changed] = other[at + changed] == '@' ? '`' : '\x01';
          ASSERT_EQ(holds(other), search_session::Upper(other).find(text) != std::string::npos);
        }
      }
    }
  }
}

TEST(BuildSkipTable, GivesEachByteItsDistanceFromItsLastOccurrence) {
  struct Row {
    const char* label;
    std::string text;
    std::vector<std::pair<unsigned char, int>> shifts;  // The entries that differ from m + 1.
  };
  const std::vector<Row> rows = {
      {"ABDA", "ABDA", {{'A', 1}, {'B', 3}, {'D', 2}}},
      {"lower-case text lands on the upper-case entries", "abda", {{'A', 1}, {'B', 3}, {'D', 2}}},
      {"repeated byte", "AAAA", {{'A', 1}}},
      {"bytes outside ASCII", "\xC3\xA9X", {{0xC3, 3}, {0xA9, 2}, {'X', 1}}},
      {"empty text", "", {}},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.label);
    SkipTable.fill(-7);
    BuildSkipTable(row.text, static_cast<int>(row.text.size()));
    const int m = static_cast<int>(row.text.size());
    for (int b = 0; b < 256; ++b) {
      int expected = m + 1;
      for (const auto& [byte, shift] : row.shifts) {
        if (byte == b) {
          expected = shift;
        }
      }
      EXPECT_EQ(SkipTable[b], expected) << "byte " << b;
    }
  }
}

class MatcherTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_NE(session.Start(), nullptr);
    window = session.window;
    BeepWhenFound = true;
    ASSERT_TRUE(platform::ChangeDirectory("D:\\"));
  }

  // Writes `contents` as F.TXT in the current directory and asks the contents matcher.
  bool Contents(const std::string& contents, std::string_view typed) {
    session.tree.Write("F.TXT", contents);
    const std::string text = Prepared(typed);
    return window->ContentsMatch("F.TXT", text);
  }

  SearchSession session;
  MainWindow* window = nullptr;
};

TEST_F(MatcherTest, NameMatchesFindsTheTextAnywhereInTheNameWhateverTheCase) {
  struct Row {
    const char* name;
    const char* typed;
    bool expected;
  };
  const std::vector<Row> rows = {
      {"README.TXT", "E.TX", true},    // Across the dot.
      {"readme.txt", "ReadMe", true},  // The name keeps its case on this host.
      {"ReadMe.Txt", "me.t", true},
      {"aaab.txt", "AAB", true},   // A partial match before the hit.
      {"note.txt", "", true},      // An empty text matches every name.
      {"A.TXT", "A.TXT.", false},  // Longer than the name.
      {"x.txt", "x.txt", true},    // The whole name.
      {"xy.txt", "YX", false},
      {"caf\xC3\xA9.txt", "CAF\xC3\x89", false},  // No folding outside ASCII.
      {"CAF\xC3\x89.txt", "caf\xC3\x89", true},
      {"hi", "HIT", false},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(std::string(row.name) + " / " + row.typed);
    const int beeps = driver::BeepCount();
    EXPECT_EQ(window->NameMatches(row.name, Prepared(row.typed)), row.expected);
    EXPECT_EQ(driver::BeepCount() - beeps, row.expected ? 1 : 0);
  }

  BeepWhenFound = false;
  const int beeps = driver::BeepCount();
  EXPECT_TRUE(window->NameMatches("README.TXT", Prepared("read")));
  EXPECT_EQ(driver::BeepCount(), beeps);
}

TEST_F(MatcherTest, ContentsMatchFindsTheTextWhereverItLies) {
  const std::string needle = "ABCDEFGH";
  auto at = [&](std::size_t offset, std::size_t size) {
    std::string contents(size, '.');
    contents.replace(offset, needle.size(), needle);
    return contents;
  };
  struct Row {
    const char* label;
    std::string contents;
    std::string typed;
    bool expected;
  };
  const std::vector<Row> rows = {
      {"mixed case in the file", "xx ReadMe yy", "readme", true},
      {"upper case in the file", "README", "readme", true},
      {"no folding outside ASCII", "caf\xC3\xA9", "CAF\xC3\x89", false},
      {"bytes outside ASCII as stored", "un caf\xC3\xA9 noir", "CAF\xC3\xA9", true},
      {"empty file, empty text", "", "", false},
      {"one byte, empty text", "a", "", true},
      {"text longer than the file", "ABC", "ABCD", false},
      {"straddles the first block's end", at(1020, 3000), needle, true},
      {"ends at the first block's end", at(1016, 3000), needle, true},
      {"starts the second block", at(1024, 3000), needle, true},
      {"inside the second block", at(1030, 3000), needle, true},
      {"straddles the second block's end", at(2044, 3000), needle, true},
      {"last bytes of a short last block", at(2992, 3000), needle, true},
      {"1024 bytes without it", std::string(1024, 'A'), "AB", false},
      {"shift by the byte after the window", "XABDXABDA", "abda", true},
      {"repeats before the hit", "AAAAAAAAAB", "AAAB", true},
      {"NUL bytes in the file", std::string("\0\0hit\0", 6), "HIT", true},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.label);
    const int beeps = driver::BeepCount();
    EXPECT_EQ(Contents(row.contents, row.typed), row.expected);
    EXPECT_EQ(driver::BeepCount() - beeps, row.expected ? 1 : 0);
  }
}

// Every part of a long file is searched, and so is every boundary the
// reading makes: between two 1024-byte blocks, between two searches of four
// blocks, and between two 64 KiB chunks read from the file.
TEST_F(MatcherTest, ContentsMatchFindsTheTextAcrossEveryBoundaryOfALongFile) {
  const std::string needle = "ABCDEFGH";
  const std::size_t size = 70 * 1024 - 100;  // Past the first chunk, the last block short.
  struct Case {
    std::string what;
    std::size_t at;
  };
  std::vector<Case> cases = {{"at the start", 0}, {"at the end", size - needle.size()}};
  for (const std::size_t boundary : {1024u, 2048u, 4096u, 8192u, 65536u, 66560u}) {
    for (std::size_t before = 1; before < needle.size(); ++before) {
      cases.push_back({std::to_string(before) + " bytes before " + std::to_string(boundary),
                       boundary - before});
    }
    cases.push_back({"ending at " + std::to_string(boundary), boundary - needle.size()});
    cases.push_back({"starting at " + std::to_string(boundary), boundary});
  }
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::string contents(size, '.');
    contents.replace(c.at, needle.size(), needle);
    EXPECT_TRUE(Contents(contents, "abcdefgh"));
  }
  EXPECT_FALSE(Contents(std::string(size, '.'), "abcdefgh"));
  // Almost the text at every boundary: a carried tail never completes a
  // text that is not there.
  std::string near(size, '.');
  for (const std::size_t boundary : {1024u, 4096u, 65536u}) {
    near.replace(boundary - 4, 7, "ABCDEFG");
  }
  EXPECT_FALSE(Contents(near, "abcdefgh"));
}

// A worker of the look-ahead answers the same question in 64 KiB chunks:
// it too finds the text across each of their boundaries, whatever its
// length (the bytes carried over are the text's length less one), and
// never one that is not there.
TEST_F(MatcherTest, AWorkerFindsTheTextAcrossEveryChunkBoundary) {
  const std::size_t size = 3 * 65536 + 100;
  std::array<unsigned char, platform::MaxContentsOverlap + platform::ContentsChunkSize> chunk;
  const std::atomic<bool> stopping = false;
  auto holds = [&](const std::string& contents, const std::string& text) {
    session.tree.Write("W.TXT", contents);
    const platform::ContentsQuestion question = MakeContentsQuestion(Prepared(text));
    platform::UniqueFd directory(open((session.tree / "").c_str(), O_RDONLY | O_DIRECTORY));
    std::int64_t fileSize = 0;
    const platform::UniqueFd file = platform::OpenCandidate(
        directory.Get(), "W.TXT", platform::VirtualMounts::Instance(), &fileSize);
    EXPECT_TRUE(file.IsOpen());
    return platform::FileHoldsText(question, file, fileSize, chunk, stopping) == true;
  };
  for (const std::string& needle :
       {std::string("QZ"), std::string("ABCDEFGH"), std::string(200, 'K') + "END"}) {
    for (const std::size_t boundary : {65536u, 131072u}) {
      for (std::size_t before = 1; before < needle.size(); before += 1 + needle.size() / 16) {
        SCOPED_TRACE(std::to_string(needle.size()) + " bytes, " + std::to_string(before) +
                     " before " + std::to_string(boundary));
        std::string contents(size, '.');
        contents.replace(boundary - before, needle.size(), needle);
        EXPECT_TRUE(holds(contents, needle));
        // All of it but the last byte is not the text.
        contents.replace(boundary - before + needle.size() - 1, 1, ".");
        EXPECT_FALSE(holds(contents, needle));
      }
    }
  }
}

// The search must agree with a plain search of the whole file; the shifts of
// the table, the four lanes and the carried bytes are what could make it
// skip an occurrence.
TEST_F(MatcherTest, ContentsMatchAgreesWithAPlainSearchOfTheFile) {
  std::mt19937 random(20240611);
  const std::string alphabet = "abAB.";
  for (int trial = 0; trial < 300; ++trial) {
    // Up to nine blocks, so that the later blocks of a long file are searched too.
    std::string contents(std::uniform_int_distribution<std::size_t>(0, 9000)(random), ' ');
    for (char& c : contents) {
      c = alphabet[random() % alphabet.size()];
    }
    std::string typed(std::uniform_int_distribution<std::size_t>(1, 6)(random), ' ');
    for (char& c : typed) {
      c = alphabet[random() % alphabet.size()];
    }

    const std::string text = search_session::Upper(typed);
    const std::string upperContents = search_session::Upper(contents);
    const bool expected = upperContents.find(text) != std::string::npos;
    SCOPED_TRACE("trial " + std::to_string(trial) + ": " + typed);
    ASSERT_EQ(Contents(contents, typed), expected);
  }
}

// A file that another program keeps truncating and rewriting while it is
// read ends its search without hanging, and never borrows the bytes of the
// file read before it.
TEST_F(MatcherTest, AFileThatChangesWhileReadNeverMatchesWhatItDoesNotHold) {
  std::string stable(200000, '.');
  stable.replace(150000, 6, "NEEDLE");
  session.tree.Write("STABLE.TXT", stable);
  session.tree.Write("CHANGING.TXT", std::string(300000, '-'));
  const std::string text = Prepared("needle");

  std::atomic<bool> done = false;
  std::thread writer([&] {
    const std::string path = session.tree / "CHANGING.TXT";
    for (std::size_t size = 0; !done; size = (size + 70001) % 400000) {
      std::ofstream(path, std::ios::binary | std::ios::trunc) << std::string(size, '-');
    }
  });
  int hits = 0;
  for (int i = 0; i < 200; ++i) {
    ASSERT_TRUE(window->ContentsMatch("STABLE.TXT", text));
    if (window->ContentsMatch("CHANGING.TXT", text)) {
      ++hits;
    }
  }
  done = true;
  writer.join();
  EXPECT_EQ(hits, 0);
}

TEST_F(MatcherTest, WhatCannotBeReadIsNoMatchAndLeavesNothingBehind) {
  session.tree.MakeDirectory("SUB.TXT");
  ASSERT_EQ(mkfifo((session.tree / "PIPE.TXT").c_str(), 0644), 0);
  session.tree.Write("TARGET.TXT", "hit");
  ASSERT_EQ(symlink("SUB.TXT", (session.tree / "DIRLINK.TXT").c_str()), 0);
  ASSERT_EQ(symlink("GONE.TXT", (session.tree / "DANGLING.TXT").c_str()), 0);
  ASSERT_EQ(symlink("TARGET.TXT", (session.tree / "FILELINK.TXT").c_str()), 0);
  session.tree.Write("RO.TXT", "a hit");
  chmod((session.tree / "RO.TXT").c_str(), 0444);

  struct Row {
    const char* name;
    bool expected;
  };
  const std::vector<Row> rows = {
      {"MISSING.TXT", false},  {"SUB.TXT", false},     {"PIPE.TXT", false}, {"DIRLINK.TXT", false},
      {"DANGLING.TXT", false}, {"FILELINK.TXT", true}, {"RO.TXT", true},
  };
  for (const std::string typed : {"", "HIT"}) {
    const std::string text = Prepared(typed);
    for (const Row& row : rows) {
      SCOPED_TRACE(std::string(row.name) + " / '" + typed + "'");
      const int beeps = driver::BeepCount();
      EXPECT_EQ(window->ContentsMatch(row.name, text), row.expected);
      EXPECT_EQ(driver::BeepCount() - beeps, row.expected ? 1 : 0);
    }
  }
  // A failed open leaves no state behind: the next check of a valid directory succeeds.
  EXPECT_TRUE(DirectoryValid("D:\\SUB.TXT"));
  EXPECT_EQ(platform::CurrentDirectory(), "D:\\SUB.TXT");
}
