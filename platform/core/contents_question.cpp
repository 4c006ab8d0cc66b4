/*
 * Decides whether one directory entry is a regular file that contains the question's text, using
 * only the caller's buffer and descriptors. The entry's kind is settled before opening and again
 * on the open descriptor, then the file is read chunk by chunk. Each chunk lands behind the tail
 * kept from the last one, so the question sees both as one run. An entry that is not a regular
 * file or cannot be opened counts as lacking the text.
 */
#include "platform/core/contents_question.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>

#include <algorithm>
#include <cstdint>
#include <cstring>

#include "platform/core/posix_io.h"
#include "platform/core/virtual_mounts.h"

namespace platform {

std::optional<bool> FileHoldsText(const ContentsQuestion& question, int directoryFd,
                                  const char* name, unsigned char type, VirtualMounts& mounts,
                                  std::span<unsigned char> chunk,
                                  const std::atomic<bool>& stopping) {
  struct stat status;
  if (type != DT_REG && (fstatat(directoryFd, name, &status, 0) != 0 || !S_ISREG(status.st_mode))) {
    return false;
  }
  const UniqueFd file(openat(directoryFd, name, O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
  if (!file.IsOpen()) return false;
  // This look also fills in the status that a DT_REG entry skipped above, so the size used below
  // is that of the file actually opened.
  if (fstat(file.Get(), &status) != 0 || !S_ISREG(status.st_mode) ||
      mounts.IsVirtualDevice(status.st_dev)) {
    return false;
  }
  const std::int64_t size = status.st_size;
  std::int64_t position = 0;
  std::size_t carried = 0;
  std::optional<bool> holds = false;
  unsigned char* bytes = chunk.data();
  // A file that reports a size ends once that many bytes are read; one
  // that reported 0 is read until a read returns nothing.
  while (size <= 0 || position < size) {
    // Tested before each read, so a stop discards an unfinished search but never a hit, which has
    // already left the loop.
    if (stopping) {
      holds.reset();
      break;
    }
    const ssize_t count = ReadSome(
        file.Get(), std::span<char>(reinterpret_cast<char*>(bytes) + carried, ContentsChunkSize));
    if (count <= 0) break;
    position += count;
    const std::size_t filled = carried + static_cast<std::size_t>(count);
    if (question.holds(std::span<const unsigned char>(bytes, filled))) {
      holds = true;
      break;
    }
    carried = std::min(question.overlap, filled);
    // With a four-byte text and an overlap of 3, "ab" ending one run is still in front when "cd"
    // begins the next. After a short read source and destination can overlap (5 bytes filled, 3
    // kept), hence memmove.
    std::memmove(bytes, bytes + filled - carried, carried);
  }
  return holds;
}

}  // namespace platform
