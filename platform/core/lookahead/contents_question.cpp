// A worker's answer to the contents question for one candidate file.

#include "platform/core/lookahead/contents_question.h"

#include <fcntl.h>

#include <algorithm>
#include <cstdint>

#include "platform/core/disk/virtual_mounts.h"
#include "platform/core/posix/posix_io.h"

namespace platform {

namespace {

// The bytes asked ahead of each file: the first chunks, where a small file
// ends and a large one is read from anyway.
constexpr off_t ReadAheadBytes = 4 * ContentsChunkSize;

}  // namespace

UniqueFd OpenCandidate(int directoryFd, const char* name, VirtualMounts& mounts,
                       std::int64_t* size) {
  int error = 0;
  UniqueFd file = OpenRegularFile(directoryFd, name, mounts, size, &error);
  // Not opened here (out of descriptors, say): only the scan can tell.
  if (!file.IsOpen() && error != 0) {
    *size = -1;
  }
  return file;
}

void AdviseFirstReads(const UniqueFd& file, std::int64_t size) {
  if (size > 0) {
    posix_fadvise(file.Get(), 0, std::min<off_t>(size, ReadAheadBytes), POSIX_FADV_WILLNEED);
  }
}

std::optional<bool> FileHoldsText(const ContentsQuestion& question, const UniqueFd& file,
                                  std::int64_t size, std::span<unsigned char> chunk,
                                  const std::atomic<bool>& stopping, bool* notCached) {
  // A file that reports a size ends once that many bytes are read; one
  // that reported 0 is read until a read returns nothing.
  std::int64_t position = 0;
  bool uncached = false;
  auto read = [&](std::span<unsigned char> run) -> std::size_t {
    if (size > 0 && position >= size) {
      return 0;
    }
    if (void (*hook)(int) = WorkerReadHook.load(std::memory_order_relaxed); hook != nullptr) {
      hook(file.Get());
    }
    // Never past the size seen at opening, as the file reader.
    std::size_t room = run.size();
    if (size > 0 && static_cast<std::int64_t>(room) > size - position) {
      room = static_cast<std::size_t>(size - position);
    }
    const std::span<char> bytes(reinterpret_cast<char*>(run.data()), room);
    ssize_t count = 0;
    if (notCached != nullptr && position == 0) {
      // A file read ahead of the scan is mostly in memory already: then this
      // read is all the file costs. Whatever else stops it (EOPNOTSUPP where
      // reads cannot be asked not to wait, an older kernel), the file is
      // taken as not in memory and read as usual, which then tells an error.
      count = ReadCachedSome(file.Get(), bytes);
      if (count < 0) {
        uncached = true;
        return 0;
      }
    } else {
      count = ReadSome(file.Get(), bytes);
    }
    if (count <= 0) {
      return 0;
    }
    position += count;
    return static_cast<std::size_t>(count);
  };
  const std::optional<bool> holds =
      RunsHoldText(question, chunk.first(MaxContentsOverlap + ContentsChunkSize), read, &stopping);
  if (uncached) {
    *notCached = true;
    return std::nullopt;
  }
  return holds;
}

}  // namespace platform
