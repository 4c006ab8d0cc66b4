// What a look-ahead worker reads, against what the scan reads: the same
// bytes of a file that grows after its opening, and no directory of a
// virtual file system.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <array>
#include <cstring>
#include <fstream>
#include <string>
#include <string_view>
#include <vector>

#include "platform/core/disk/directory_listing.h"
#include "platform/core/disk/drives.h"
#include "platform/core/disk/file_reader.h"
#include "platform/core/disk/virtual_mounts.h"
#include "platform/core/lookahead/contents_question.h"
#include "platform/core/lookahead/look_ahead_node.h"
#include "tests/platform/drive_fixture.h"

namespace {

constexpr std::string_view Text = "zebraQuartz";

platform::ContentsQuestion QuestionFor(std::string_view text) {
  platform::ContentsQuestion question;
  question.holds = [text](std::span<const unsigned char> bytes) {
    return std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()).find(text) !=
           std::string_view::npos;
  };
  question.overlap = text.size() - 1;
  question.key = std::string(text);
  question.enoughHits = 256;
  return question;
}

class LookAheadReadingTest : public DriveFixture {
 protected:
  void SetUp() override {
    DriveFixture::SetUp();
    ASSERT_TRUE(platform::ChangeDirectory("C:\\"));
  }
};

}  // namespace

// The scan's reader and a worker both stop at the size the file had when it
// was opened, so a file that grows meanwhile gets one answer from both: a
// text that reaches past that size is not there for either. A file empty at
// its opening is read to its end.
TEST_F(LookAheadReadingTest, AFileGrowingAfterItsOpeningGetsOneAnswerFromScanAndWorker) {
  struct Row {
    const char* label;
    std::size_t sizeAtOpening;
    std::size_t textAt;  // In the file as it has grown.
    bool holds;
  };
  const Row rows[] = {
      {"text within the size", 70000, 60000, true},
      {"text across the size", 70000, 70000 - Text.size() / 2, false},
      {"text past the size, in the chunk that reaches it", 70000, 100000, false},
      {"empty at its opening", 0, 150000, true},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.label);
    std::string contents(200000, '.');
    contents.replace(row.textAt, Text.size(), Text);
    const std::string path = tree.Write("c/grow.txt", contents.substr(0, row.sizeAtOpening));

    platform::FileReader reader;
    ASSERT_TRUE(reader.Open("grow.txt"));
    std::int64_t size = 0;
    const platform::UniqueFd worker =
        platform::OpenCandidate(platform::CurrentDirectoryDescriptor(), "grow.txt",
                                platform::VirtualMounts::Instance(), &size);
    ASSERT_TRUE(worker.IsOpen());
    EXPECT_EQ(size, static_cast<std::int64_t>(row.sizeAtOpening));
    std::ofstream(path, std::ios::binary | std::ios::app) << contents.substr(row.sizeAtOpening);

    std::string read;
    std::array<char, 1024> block;
    while (!reader.AtEnd()) {
      const std::size_t count = reader.Read(block);
      if (count == 0) {
        break;
      }
      read.append(block.data(), count);
    }
    EXPECT_EQ(read.find(Text) != std::string::npos, row.holds) << read.size() << " bytes read";
    std::vector<unsigned char> chunk(platform::MaxContentsOverlap + platform::ContentsChunkSize);
    const std::atomic<bool> stopping = false;
    EXPECT_EQ(platform::FileHoldsText(QuestionFor(Text), worker, size, chunk, stopping),
              std::optional<bool>(row.holds));
  }
}

// A worker lists no directory of a virtual file system, even handed one by
// name; a directory on a disk it lists.
TEST_F(LookAheadReadingTest, AWorkerListsNoDirectoryOfAVirtualFileSystem) {
  platform::VirtualMounts& mounts = platform::VirtualMounts::Instance();
  tree.Write("c/disk/file.txt", "x");
  struct Row {
    std::string directory;
    bool listed;
  };
  const Row rows[] = {
      {"/proc", false}, {"/proc/sys", false}, {"/sys", false}, {cRoot + "/disk", true}};
  for (const Row& row : rows) {
    SCOPED_TRACE(row.directory);
    const platform::UniqueFd probe(open(row.directory.c_str(), O_RDONLY | O_DIRECTORY));
    if (!probe.IsOpen()) {
      continue;
    }
    if (!row.listed && !mounts.IsVirtualDirectory(probe.Get())) {
      GTEST_SKIP() << row.directory << " is no virtual file system here";
    }
    platform::LookAheadNode node;
    platform::DirectoryListing raw;
    EXPECT_EQ(node.List(AT_FDCWD, row.directory.c_str(), raw, mounts, 1 << 15), row.listed);
    EXPECT_EQ(node.listing.entries.empty(), !row.listed);
  }
}
