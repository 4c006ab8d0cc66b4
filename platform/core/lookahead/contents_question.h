#pragma once
// What the contents search asks of a candidate file, and the one loop that
// asks it of a file's bytes, for the scan and the look-ahead's workers alike;
// a worker reads in the file reader's own steps, so both see the same bytes
// of a file that grows meanwhile.

#include <algorithm>
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "platform/core/disk/file_reader.h"
#include "platform/core/posix/posix_io.h"

namespace platform {

class VirtualMounts;

// The file reader's chunk, so that a worker sees the bytes of a growing file
// the scan would see, and the most bytes a question may carry over from one
// chunk to the next.
inline constexpr std::size_t ContentsChunkSize = FileReaderChunkSize;
inline constexpr std::size_t MaxContentsOverlap = 256;

// Every member may be called from several threads at once, and none touches
// a window.
struct ContentsQuestion {
  // Whether the text occurs in a run of consecutive bytes of a file.
  std::function<bool(std::span<const unsigned char>)> holds;
  // Bytes of one run kept in front of the next, so that an occurrence
  // across two runs is found (the text's length less one).
  std::size_t overlap = 0;
  // Whether a regular file of this name is a candidate at all.
  std::function<bool(std::string_view)> isCandidate;
  // Names the question: a match asked about another text takes no answer.
  std::string key;
  // Once this many files are known to hold the text, no further file is
  // opened ahead of the scan (the scan stops asking at its cap).
  std::size_t enoughHits = 0;
};

// The contents loop of the scan and of the workers: the runs of bytes that
// `read` puts into the span it is given (returning how many, 0 at the end or
// on a failure) are asked of the question in turn, the last `overlap` bytes
// of each asked again in front of the next, so that a text across two runs
// is found. `buffer` has MaxContentsOverlap bytes more than a run. Nullopt
// when `stopping` is set before the end.
template <typename Read>
std::optional<bool> RunsHoldText(const ContentsQuestion& question, std::span<unsigned char> buffer,
                                 Read&& read, const std::atomic<bool>* stopping = nullptr) {
  const std::size_t overlap = std::min(question.overlap, MaxContentsOverlap);
  const std::size_t run = buffer.size() - MaxContentsOverlap;
  std::size_t carried = 0;
  for (;;) {
    if (stopping != nullptr && stopping->load(std::memory_order_relaxed)) {
      return std::nullopt;
    }
    // An empty run must not count as a hit for an empty text.
    const std::size_t count = read(buffer.subspan(carried, run));
    if (count == 0) {
      return false;
    }
    const std::size_t filled = carried + count;
    if (question.holds(buffer.first(filled))) {
      return true;
    }
    carried = std::min(overlap, filled);
    std::memmove(buffer.data(), buffer.data() + filled - carried, carried);
  }
}

// Called before each read of a worker with the file's descriptor, when set:
// tests stall reads here. Never set by the program.
inline std::atomic<void (*)(int)> WorkerReadHook = nullptr;

// The file `name` of the directory `directoryFd` opened as the file reader
// opens it (never a FIFO or device, even one swapped in since the listing),
// with its size; empty when it is no regular file or lies on a virtual file
// system, which never holds the text, and empty with a size of -1 when it
// could not be opened (out of descriptors, say): then only the file reader
// itself can tell.
UniqueFd OpenCandidate(int directoryFd, const char* name, VirtualMounts& mounts,
                       std::int64_t* size);

// Asks the disk at once for the first bytes of the open candidate `file` of
// `size` bytes, so that the reads of a worker's next files are under way
// while it reads this one.
void AdviseFirstReads(const UniqueFd& file, std::int64_t size);

// Whether the open candidate `file` of `size` bytes holds the question's
// text, read in the file reader's steps. `chunk` holds MaxContentsOverlap +
// ContentsChunkSize bytes. Nullopt when `stopping` is set before the file is
// read to its end. With `notCached`, the first read takes only what is in
// memory already: when nothing is, it reads nothing, sets `*notCached` and
// returns nullopt, and the file is as it was opened.
std::optional<bool> FileHoldsText(const ContentsQuestion& question, const UniqueFd& file,
                                  std::int64_t size, std::span<unsigned char> chunk,
                                  const std::atomic<bool>& stopping, bool* notCached = nullptr);

}  // namespace platform
