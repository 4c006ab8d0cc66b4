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
  if (!file.IsOpen()) {
    // Not opened here (out of descriptors, say): only the scan can tell.
    if (error != 0) {
      *size = -1;
    }
    return {};
  }
  if (*size > 0) {
    posix_fadvise(file.Get(), 0, std::min<off_t>(*size, ReadAheadBytes), POSIX_FADV_WILLNEED);
  }
  return file;
}

std::optional<bool> FileHoldsText(const ContentsQuestion& question, const UniqueFd& file,
                                  std::int64_t size, std::span<unsigned char> chunk,
                                  const std::atomic<bool>& stopping) {
  // A file that reports a size ends once that many bytes are read; one
  // that reported 0 is read until a read returns nothing.
  std::int64_t position = 0;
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
    const ssize_t count =
        ReadSome(file.Get(), std::span<char>(reinterpret_cast<char*>(run.data()), room));
    if (count <= 0) {
      return 0;
    }
    position += count;
    return static_cast<std::size_t>(count);
  };
  return RunsHoldText(question, chunk.first(MaxContentsOverlap + ContentsChunkSize), read,
                      &stopping);
}

}  // namespace platform
