// A worker's answer to the contents question for one candidate file.

#include "platform/core/lookahead/contents_question.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>

#include <algorithm>
#include <cstdint>
#include <cstring>

#include "platform/core/disk/virtual_mounts.h"
#include "platform/core/posix/posix_io.h"

namespace platform {

namespace {

// The bytes asked ahead of each file: the first chunks, where a small file
// ends and a large one is read from anyway.
constexpr off_t ReadAheadBytes = 4 * ContentsChunkSize;

}  // namespace

UniqueFd OpenCandidate(int directoryFd, const char* name, unsigned char type, VirtualMounts& mounts,
                       std::int64_t* size) {
  struct stat status;
  if (type != DT_REG && (fstatat(directoryFd, name, &status, 0) != 0 || !S_ISREG(status.st_mode))) {
    return {};
  }
  UniqueFd file(openat(directoryFd, name, O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
  if (!file.IsOpen()) {
    *size = -1;
    return {};
  }
  if (fstat(file.Get(), &status) != 0 || !S_ISREG(status.st_mode) ||
      mounts.IsVirtualDevice(status.st_dev)) {
    return {};
  }
  *size = status.st_size;
  if (status.st_size > 0) {
    posix_fadvise(file.Get(), 0, std::min<off_t>(status.st_size, ReadAheadBytes),
                  POSIX_FADV_WILLNEED);
  }
  return file;
}

std::optional<bool> FileHoldsText(const ContentsQuestion& question, const UniqueFd& file,
                                  std::int64_t size, std::span<unsigned char> chunk,
                                  const std::atomic<bool>& stopping) {
  std::int64_t position = 0;
  std::size_t carried = 0;
  std::optional<bool> holds = false;
  unsigned char* bytes = chunk.data();
  // A file that reports a size ends once that many bytes are read; one
  // that reported 0 is read until a read returns nothing.
  while (size <= 0 || position < size) {
    if (stopping) {
      holds.reset();
      break;
    }
    const ssize_t count = ReadSome(
        file.Get(), std::span<char>(reinterpret_cast<char*>(bytes) + carried, ContentsChunkSize));
    if (count <= 0) {
      break;
    }
    position += count;
    const std::size_t filled = carried + static_cast<std::size_t>(count);
    if (question.holds(std::span<const unsigned char>(bytes, filled))) {
      holds = true;
      break;
    }
    carried = std::min(question.overlap, filled);
    std::memmove(bytes, bytes + filled - carried, carried);
  }
  return holds;
}

}  // namespace platform
