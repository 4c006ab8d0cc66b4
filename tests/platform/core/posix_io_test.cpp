// The owning descriptor, and transfers and waits that finish whatever short
// counts and signals do to them.

#include "platform/core/posix/posix_io.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <pthread.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <string>
#include <thread>

#include "tests/support/temp_dir.h"

namespace platform {
namespace {

bool IsOpenDescriptor(int fd) { return fcntl(fd, F_GETFD) != -1; }

// Bytes that differ along the text, so a piece lost or read twice shows.
std::string Pattern(std::size_t size) {
  std::string text(size, '\0');
  for (std::size_t i = 0; i < size; ++i) {
    text[i] = static_cast<char>('a' + (i * 7 + i / 997) % 26);
  }
  return text;
}

TEST(UniqueFdTest, ClosesItsDescriptorOnceAndOnlyWhileItOwnsIt) {
  int ends[2];
  ASSERT_EQ(pipe(ends), 0);
  {
    UniqueFd first(ends[0]);
    UniqueFd second(std::move(first));
    EXPECT_FALSE(first.IsOpen());
    EXPECT_EQ(second.Get(), ends[0]);
    EXPECT_TRUE(IsOpenDescriptor(ends[0]));
  }
  EXPECT_FALSE(IsOpenDescriptor(ends[0])) << "the owner that went closed it";

  UniqueFd writer(ends[1]);
  const int released = writer.Release();
  EXPECT_EQ(released, ends[1]);
  writer.Reset();
  EXPECT_TRUE(IsOpenDescriptor(released)) << "a released descriptor is the caller's";

  UniqueFd owner(released);
  owner.Reset(released);
  EXPECT_TRUE(IsOpenDescriptor(released)) << "taking the same descriptor again keeps it";
  UniqueFd target(open("/dev/null", O_RDONLY | O_CLOEXEC));
  const int replaced = target.Get();
  ASSERT_GE(replaced, 0);
  target = std::move(owner);
  EXPECT_FALSE(IsOpenDescriptor(replaced)) << "an assignment closes what was owned before";
  EXPECT_TRUE(IsOpenDescriptor(released));
  EXPECT_TRUE(target.Close());
  EXPECT_FALSE(IsOpenDescriptor(released));
  EXPECT_TRUE(target.Close()) << "nothing left to close";
}

TEST(PosixIoTest, ReadToEndGrowsPastTheExpectedSizeUpToTheLimit) {
  TempDir temp("seekpad-posix-io");
  struct Row {
    const char* label;
    std::size_t size;
    std::size_t expected;
    std::size_t limit;
    bool read;
  };
  const Row rows[] = {
      {"the size expected", 70000, 70000, 1 << 20, true},
      {"far more than expected", 300000, 10, 1 << 20, true},
      {"nothing expected", 5000, 0, 1 << 20, true},
      {"an empty file", 0, 0, 1 << 20, true},
      {"exactly the limit", 4096, 4096, 4096, true},
      {"one byte past the limit, expected", 4097, 4097, 4096, false},
      {"past the limit, grown into", 50000, 100, 4096, false},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.label);
    const std::string contents = Pattern(row.size);
    UniqueFd file(open(temp.Write("file", contents).c_str(), O_RDONLY | O_CLOEXEC));
    ASSERT_TRUE(file.IsOpen());
    std::string bytes = "stale";
    EXPECT_EQ(ReadToEnd(file.Get(), &bytes, row.expected, row.limit), row.read);
    if (row.read) {
      EXPECT_EQ(bytes, contents);
    } else {
      EXPECT_GT(bytes.size(), row.limit);
    }
  }

  UniqueFd directory(open(temp.Path().c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  std::string bytes = "stale";
  EXPECT_FALSE(ReadToEnd(directory.Get(), &bytes, 100, 1000)) << "a read that fails";
  EXPECT_EQ(bytes, "");
}

std::atomic<int> signalsCaught{0};
void CountSignal(int) { ++signalsCaught; }

// Interrupts the calling thread's system calls with a signal whose handler
// does not restart them, every few milliseconds, until it goes.
class Interrupter {
 public:
  Interrupter() : target_(pthread_self()) {
    struct sigaction action {};
    action.sa_handler = CountSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = 0;  // No SA_RESTART: an interrupted call fails with EINTR.
    sigaction(SIGUSR1, &action, &previous_);
    thread_ = std::thread([this] {
      while (!done_) {
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
        pthread_kill(target_, SIGUSR1);
      }
    });
  }
  ~Interrupter() {
    done_ = true;
    thread_.join();
    sigaction(SIGUSR1, &previous_, nullptr);
  }

 private:
  pthread_t target_;
  struct sigaction previous_ {};
  std::atomic<bool> done_{false};
  std::thread thread_;
};

TEST(PosixIoTest, WriteAllAndReadAllCarryOnOverShortTransfers) {
  // A pipe takes far less than a megabyte at once, so the reader sees short
  // counts. A blocking write of it returns short only when a signal comes
  // after some bytes went through: the writer is interrupted while the
  // reader has not started yet.
  int ends[2];
  ASSERT_EQ(pipe2(ends, O_CLOEXEC), 0);
  UniqueFd reader(ends[0]);
  UniqueFd writer(ends[1]);
  const std::string sent = Pattern(1 << 20);
  signalsCaught = 0;
  std::thread writing([&] {
    Interrupter interrupter;
    EXPECT_TRUE(WriteAll(writer.Get(), sent));
    writer.Reset();
  });
  std::this_thread::sleep_for(std::chrono::milliseconds(50));
  std::string received(sent.size() + 10, '\0');
  EXPECT_EQ(ReadAll(reader.Get(), received), static_cast<ssize_t>(sent.size()));
  writing.join();
  EXPECT_GT(signalsCaught, 0) << "the write was interrupted while it waited";
  received.resize(sent.size());
  EXPECT_TRUE(received == sent);

  EXPECT_FALSE(WriteAll(reader.Get(), "x")) << "a descriptor open only for reading";
}

TEST(PosixIoTest, SignalsDoNotCutReadsOrWaitsShort) {
  int ends[2];
  ASSERT_EQ(pipe2(ends, O_CLOEXEC), 0);
  UniqueFd reader(ends[0]);
  UniqueFd writer(ends[1]);
  // The child writes late, in two pieces, and ends a while after.
  pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    usleep(60000);
    bool written = WriteAll(writer.Get(), "first ");
    usleep(60000);
    written = WriteAll(writer.Get(), "second") && written;
    usleep(60000);
    _exit(written ? 7 : 1);
  }
  writer.Reset();

  signalsCaught = 0;
  std::string received(12, '\0');
  int status = 0;
  bool waited = false;
  {
    Interrupter interrupter;
    EXPECT_EQ(ReadAll(reader.Get(), received), 12);
    waited = WaitForChild(child, &status);
  }
  EXPECT_GT(signalsCaught, 0) << "the calls were interrupted while they waited";
  EXPECT_EQ(received, "first second");
  ASSERT_TRUE(waited);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 7);

  EXPECT_FALSE(WaitForChild(child, &status)) << "a child already waited for";
  EXPECT_EQ(errno, ECHILD);
}

}  // namespace
}  // namespace platform
