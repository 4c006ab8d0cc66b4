// Reading files by blocks relative to the current directory.

#include "platform/core/disk/file_reader.h"

#include <fcntl.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>

#include "platform/core/disk/directory_search.h"
#include "platform/core/disk/drives.h"
#include "tests/platform/drive_fixture.h"

namespace {

// Bytes that differ from block to block, so a block read twice or skipped shows.
std::string Pattern(std::size_t size) {
  std::string text(size, '\0');
  for (std::size_t i = 0; i < size; ++i) {
    text[i] = static_cast<char>('a' + (i * 7 + i / 1024) % 26);
  }
  return text;
}

// Reads a file the way the contents search does; the sizes of the blocks go to *blocks.
std::string ReadByBlocks(platform::FileReader& reader, std::size_t blockSize,
                         std::vector<std::size_t>* blocks) {
  std::string contents;
  std::vector<char> block(blockSize);
  while (!reader.AtEnd()) {
    std::size_t count = reader.Read(block);
    if (count == 0) {
      break;
    }
    blocks->push_back(count);
    contents.append(block.data(), count);
  }
  return contents;
}

class FileReaderTest : public DriveFixture {
 protected:
  void SetUp() override {
    DriveFixture::SetUp();
    ASSERT_TRUE(platform::ChangeDirectory("C:\\"));
  }
};

TEST_F(FileReaderTest, ReadsInBlocksToTheEnd) {
  struct Row {
    const char* label;
    std::size_t size;
    std::vector<std::size_t> blocks;  // Expected sizes of the 1024-byte reads.
  };
  const Row rows[] = {
      {"empty file: at the end at once", 0, {}},
      {"shorter than a block", 10, {10}},
      {"exactly one block", 1024, {1024}},
      {"a block and a bit", 3000, {1024, 1024, 952}},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.label);
    std::string contents = Pattern(row.size);
    tree.Write("c/file.bin", contents);
    platform::FileReader reader;
    ASSERT_TRUE(reader.Open("file.bin"));
    std::vector<std::size_t> blocks;
    EXPECT_EQ(ReadByBlocks(reader, 1024, &blocks), contents);
    EXPECT_EQ(blocks, row.blocks);
    EXPECT_TRUE(reader.AtEnd());
    EXPECT_EQ(reader.Read(std::span<char>(std::array<char, 16>{}.data(), 16)), 0u);
    EXPECT_FALSE(reader.Failed());
  }
}

TEST_F(FileReaderTest, LargeFilesAndTwoReadersAtOnce) {
  // Larger than the buffer underneath, read in small and in large requests.
  std::string first = Pattern(200000);
  std::string second = Pattern(150001).substr(1) + "z";
  tree.Write("c/first.bin", first);
  tree.Write("c/second.bin", second);
  platform::FileReader a;
  platform::FileReader b;
  ASSERT_TRUE(a.Open("first.bin"));
  ASSERT_TRUE(b.Open("second.bin"));
  std::string readA;
  std::string readB;
  std::array<char, 1024> small{};
  std::vector<char> large(100000);
  while (!a.AtEnd() || !b.AtEnd()) {
    if (!a.AtEnd()) {
      readA.append(small.data(), a.Read(small));
    }
    if (!b.AtEnd()) {
      readB.append(large.data(), b.Read(large));
    }
  }
  EXPECT_EQ(readA, first);
  EXPECT_EQ(readB, second);
  EXPECT_FALSE(a.Failed() || b.Failed());
}

TEST_F(FileReaderTest, OpensRelativeToTheCurrentDirectoryOrByDosPath) {
  tree.Write("c/Sub/Inner.txt", "inner");
  tree.Write("c/Inner.txt", "outer");
  std::filesystem::create_symlink("Inner.txt", cRoot + "/link.txt");
  ASSERT_TRUE(platform::ChangeDirectory("Sub"));
  struct Row {
    const char* name;
    const char* contents;  // nullptr: refused.
  };
  const Row rows[] = {
      {"Inner.txt", "inner"},    {"C:\\INNER.TXT", "outer"},
      {"..\\link.txt", "outer"}, {"C:\\Sub", nullptr},
      {"..", nullptr},           {"missing.txt", nullptr},
      {"Q:\\x", nullptr},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    platform::FileReader reader;
    ASSERT_EQ(reader.Open(row.name), row.contents != nullptr);
    if (row.contents == nullptr) {
      EXPECT_TRUE(reader.AtEnd());
      continue;
    }
    std::vector<std::size_t> blocks;
    EXPECT_EQ(ReadByBlocks(reader, 1024, &blocks), row.contents);
  }
}

// Whether an action opens a FIFO, even only to refuse it afterwards. The
// kernel reports an open on the FIFO itself (inotify) before open() returns,
// so the answer is there once the action is over: no time to wait out.
bool OpensFifo(const std::string& fifo, const std::function<void()>& action) {
  const int watch = inotify_init1(IN_CLOEXEC | IN_NONBLOCK);
  if (watch < 0 || inotify_add_watch(watch, fifo.c_str(), IN_OPEN) < 0) {
    ADD_FAILURE() << "cannot watch " << fifo;
    if (watch >= 0) {
      close(watch);
    }
    return true;
  }
  alarm(10);  // An open that waited for a writer would never return.
  action();
  alarm(0);
  alignas(inotify_event) char events[4096];
  const bool isOpened = read(watch, events, sizeof events) > 0;
  close(watch);
  return isOpened;
}

TEST_F(FileReaderTest, FifoIsNeverOpened) {
  ASSERT_EQ(mkfifo((cRoot + "/pipe").c_str(), 0644), 0);
  EXPECT_FALSE(OpensFifo(cRoot + "/pipe", [] {
    platform::FileReader reader;
    EXPECT_FALSE(reader.Open("pipe"));
  }));

  // A regular file of the same name listed in another directory just before
  // says nothing about this one.
  tree.Write("c/Sub/same", "regular");
  ASSERT_EQ(mkfifo((cRoot + "/same").c_str(), 0644), 0);
  ASSERT_TRUE(platform::ChangeDirectory("Sub"));
  platform::FindRecord record;
  ASSERT_EQ(platform::FindFirst("same", 0x3F, record), 0);
  ASSERT_TRUE(platform::ChangeDirectory(".."));
  EXPECT_FALSE(OpensFifo(cRoot + "/same", [] {
    platform::FileReader reader;
    EXPECT_FALSE(reader.Open("same"));
  }));
}

TEST_F(FileReaderTest, FileSwappedForFifoAfterListingIsRefusedWithoutBlocking) {
  tree.Write("c/swapped", "regular");
  platform::FindRecord record;
  ASSERT_EQ(platform::FindFirst("swapped", 0x3F, record), 0);
  std::filesystem::remove(cRoot + "/swapped");
  ASSERT_EQ(mkfifo((cRoot + "/swapped").c_str(), 0644), 0);
  // Not even opened without blocking: that would wake a writer waiting on it.
  EXPECT_FALSE(OpensFifo(cRoot + "/swapped", [] {
    platform::FileReader reader;
    EXPECT_FALSE(reader.Open("swapped"));
  }));
}

// A file that grows while it is read is read up to the size it had when it
// was opened, in the shared buffer and straight into the caller's (a second
// reader open at once): the look-ahead's workers stop there too, so both
// answer the same.
TEST_F(FileReaderTest, NeverReadsPastTheSizeSeenAtOpening) {
  const std::string start = Pattern(70000);
  tree.Write("c/growing", start);
  tree.Write("c/other", "x");
  for (const bool second : {false, true}) {
    SCOPED_TRACE(second ? "the second reader" : "the first reader");
    platform::FileReader first;
    ASSERT_TRUE(first.Open(second ? "other" : "growing"));
    platform::FileReader reader;
    platform::FileReader& growing = second ? reader : first;
    if (second) {
      ASSERT_TRUE(reader.Open("growing"));
    }
    { std::ofstream(cRoot + "/growing", std::ios::app | std::ios::binary) << Pattern(90000); }
    std::vector<std::size_t> blocks;
    EXPECT_EQ(ReadByBlocks(growing, 1024, &blocks), start);
    EXPECT_TRUE(growing.AtEnd());
    EXPECT_FALSE(growing.Failed());
    std::filesystem::resize_file(cRoot + "/growing", start.size());
  }
}

TEST_F(FileReaderTest, VanishedFileFailsAndLeavesNoTrace) {
  tree.Write("c/gone.txt", "g");
  tree.Write("c/kept.txt", "kept");
  std::filesystem::remove(cRoot + "/gone.txt");
  platform::FileReader reader;
  EXPECT_FALSE(reader.Open("gone.txt"));
  EXPECT_TRUE(reader.AtEnd());
  ASSERT_TRUE(reader.Open("kept.txt"));
  std::vector<std::size_t> blocks;
  EXPECT_EQ(ReadByBlocks(reader, 1024, &blocks), "kept");
  // Reopening the same reader starts afresh.
  ASSERT_TRUE(reader.Open("kept.txt"));
  EXPECT_FALSE(reader.AtEnd());
  EXPECT_TRUE(platform::ChangeDirectory("C:\\"));
}

TEST_F(FileReaderTest, UnreadableFileIsRefused) {
  tree.Write("c/secret.txt", "s");
  chmod((cRoot + "/secret.txt").c_str(), 0);
  int result = RunUnprivileged([]() -> int {
    platform::FileReader reader;
    return reader.Open("secret.txt") ? 1 : 0;
  });
  if (result == CannotDropRights) {
    GTEST_SKIP() << "cannot switch to the unprivileged user";
  }
  EXPECT_EQ(result, 0) << "an unreadable file was opened";
}

}  // namespace
