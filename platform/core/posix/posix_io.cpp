// The descriptor owner and the EINTR-safe read, write and wait calls.

#include "platform/core/posix/posix_io.h"

#include <sys/syscall.h>
#include <sys/uio.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

namespace platform {

void UniqueFd::Reset(int fd) {
  if (fd_ >= 0 && fd_ != fd) {
    close(fd_);
  }
  fd_ = fd;
}

bool UniqueFd::Close() {
  // close(2) is never retried: on Linux the descriptor is gone even when it
  // reports EINTR, and a retry could close one another thread just opened.
  int fd = Release();
  return fd < 0 || close(fd) == 0;
}

ssize_t ReadSome(int fd, std::span<char> buffer) {
  ssize_t count;
  do {
    count = read(fd, buffer.data(), buffer.size());
  } while (count < 0 && errno == EINTR);
  return count;
}

ssize_t ReadCachedSome(int fd, std::span<char> buffer) {
  iovec vector{buffer.data(), buffer.size()};
  ssize_t count;
  do {
    // At the current position (-1), which it moves as read(2) does.
    count = preadv2(fd, &vector, 1, -1, RWF_NOWAIT);
  } while (count < 0 && errno == EINTR);
  return count;
}

ssize_t ReadAll(int fd, std::span<char> buffer) {
  std::size_t filled = 0;
  while (filled < buffer.size()) {
    ssize_t count = ReadSome(fd, buffer.subspan(filled));
    if (count < 0) {
      return -1;
    }
    if (count == 0) {
      break;
    }
    filled += static_cast<std::size_t>(count);
  }
  return static_cast<ssize_t>(filled);
}

bool ReadToEnd(int fd, std::string* bytes, std::size_t expected, std::size_t limit) {
  // One byte more than expected, so that the end shows without a regrowth.
  bytes->resize(std::min(expected, limit) + 1);
  std::size_t filled = 0;
  for (;;) {
    if (filled == bytes->size()) {
      // The file is longer than expected.
      if (filled > limit) {
        bytes->resize(filled);
        return false;
      }
      bytes->resize(filled <= limit / 2 ? filled * 2 : limit + 1);
    }
    ssize_t count = ReadSome(fd, std::span<char>(bytes->data() + filled, bytes->size() - filled));
    if (count < 0) {
      bytes->resize(filled);
      return false;
    }
    if (count == 0) {
      break;
    }
    filled += static_cast<std::size_t>(count);
  }
  bytes->resize(filled);
  return true;
}

bool WriteAll(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    ssize_t written = write(fd, bytes.data(), bytes.size());
    if (written < 0 && errno == EINTR) {
      continue;
    }
    if (written <= 0) {
      return false;
    }
    bytes.remove_prefix(static_cast<std::size_t>(written));
  }
  return true;
}

long ReadDirectoryEntries(int fd, std::span<char> buffer) {
  long count;
  do {
    count = syscall(SYS_getdents64, fd, buffer.data(), buffer.size());
  } while (count < 0 && errno == EINTR);
  return count;
}

bool WaitForChild(pid_t child, int* status) {
  while (waitpid(child, status, 0) < 0) {
    if (errno != EINTR) {
      return false;
    }
  }
  return true;
}

}  // namespace platform
