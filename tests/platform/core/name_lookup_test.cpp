// The case-insensitive name lookup that drives and profiles share.

#include "platform/core/disk/name_lookup.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/core/disk/directory_listing.h"
#include "tests/support/temp_dir.h"

namespace platform {
namespace {

// Runs the case-insensitive name lookup against a real temporary directory in which one name
// exists in three spellings. SetUp makes the entries and then opens the directory, and the
// resulting descriptor is the base for the lookup, for the opens inside it and for the listing
// that follows. One test watches which spellings are offered and in what order, one checks that a
// lookup leaves the descriptor's read position alone, and one asks by host path instead of by
// descriptor.
class NameLookupTest : public testing::Test {
 protected:
  void SetUp() override {
    ASSERT_FALSE(temp_.Path().empty());
    // In byte order MIXED comes before Mixed and Mixed before mixed, since capitals sort below
    // small letters. The smallest is a file and the others are directories, so a taker of
    // directories has to get past it.
    temp_.MakeDirectory("Mixed");
    temp_.Write("MIXED", "a file");
    temp_.MakeDirectory("mixed");
    temp_.Write("Report.TXT", "r");
    directory_ = UniqueFd(open(temp_.Path().c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    ASSERT_TRUE(directory_.IsOpen());
  }

  TempDir temp_{"seekpad-name-lookup"};
  // Declared after temp_, so it is closed before temp_ is destroyed.
  UniqueFd directory_;
};

TEST_F(NameLookupTest, TheExactNameElseTheByteSmallestSpellingTaken) {
  struct Row {
    const char* label;
    const char* name;
    bool directoriesOnly;  // The taker opens directories only.
    const char* refused;   // A spelling the taker refuses with EACCES, or nullptr.
    const char* expected;  // nullptr: none taken.
    int error;             // errno when none was taken.
    std::vector<std::string> tried;
  };
  const Row rows[] = {
      {"the exact name, though a smaller spelling exists",
       "mixed",
       false,
       nullptr,
       "mixed",
       0,
       {"mixed"}},
      {"the byte-smallest spelling", "mIxEd", false, nullptr, "MIXED", 0, {"mIxEd", "MIXED"}},
      {"a spelling the taker cannot open is passed over",
       "mIxEd",
       true,
       nullptr,
       "Mixed",
       0,
       {"mIxEd", "MIXED", "Mixed"}},
      {"an exact name that exists but is refused ends the lookup",
       "Mixed",
       false,
       "Mixed",
       nullptr,
       EACCES,
       {"Mixed"}},
      {"a refused spelling is passed over",
       "MIXEd",
       false,
       "MIXED",
       "Mixed",
       0,
       {"MIXEd", "MIXED", "Mixed"}},
      {"no spelling at all", "gone", false, nullptr, nullptr, ENOENT, {"gone"}},
      {"no spelling opens",
       "report.txt",
       true,
       nullptr,
       nullptr,
       ENOENT,
       {"report.txt", "Report.TXT"}},
      {"no letters, no other spelling", "1234", false, nullptr, nullptr, ENOENT, {"1234"}},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.label);
    std::vector<std::string> tried;
    std::optional<std::string> found =
        FindNameIgnoringCase(directory_.Get(), row.name, [&](const std::string& spelling) {
          // Recorded before the decision, so a spelling that is then refused still counts as
          // tried.
          tried.push_back(spelling);
          if (row.refused != nullptr && spelling == row.refused) {
            // Set by hand because permission bits would not refuse a test run as root.
            errno = EACCES;
            return false;
          }
          // With O_DIRECTORY a regular file fails to open with ENOTDIR. The report.txt row still
          // expects ENOENT, so what the lookup reports is its own verdict, not the last open's
          // error.
          const int flags = O_RDONLY | O_CLOEXEC | (row.directoriesOnly ? O_DIRECTORY : 0);
          return UniqueFd(openat(directory_.Get(), spelling.c_str(), flags)).IsOpen();
        });
    // Copied at once, since the checks below may change errno.
    const int error = errno;
    EXPECT_EQ(tried, row.tried);
    if (row.expected != nullptr) {
      EXPECT_EQ(found, std::optional<std::string>(row.expected));
    } else {
      EXPECT_EQ(found, std::nullopt);
      EXPECT_EQ(error, row.error);
    }
  }
}

TEST_F(NameLookupTest, TheDirectorysReadPositionIsLeftAlone) {
  // A scan may be listing the very descriptor that a typed path resolves on.
  std::string found;
  UniqueFd fd = OpenIgnoringCase(directory_.Get(), "REPORT.txt", O_RDONLY | O_CLOEXEC, &found);
  EXPECT_TRUE(fd.IsOpen());
  EXPECT_EQ(found, "Report.TXT");
  auto listing = std::make_unique<DirectoryListing>(directory_.Get());
  DirectoryListing::Entry entry;
  int entries = 0;
  while (listing->Next(&entry)) {
    ++entries;
  }
  EXPECT_EQ(entries, 6) << "\".\", \"..\" and the four entries, from the start";
}

TEST_F(NameLookupTest, SpellingInAHostDirectory) {
  ASSERT_EQ(symlink("nowhere", (temp_ / "Win.ini").c_str()), 0);
  EXPECT_EQ(SpellingIn(temp_.Path(), "WIN.INI"), "Win.ini") << "a dangling link is an entry";
  EXPECT_EQ(SpellingIn(temp_.Path(), "report.txt"), "Report.TXT");
  EXPECT_EQ(SpellingIn(temp_.Path(), "SEEKPAD.INI"), "SEEKPAD.INI") << "none: as given";
  EXPECT_EQ(SpellingIn(temp_ / "gone", "x.ini"), "x.ini") << "no directory: as given";
}

}  // namespace
}  // namespace platform
