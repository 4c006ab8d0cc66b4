#pragma once
// What the look-ahead's workers ask of a candidate file, and how a worker
// reads a file to answer it: in the file reader's own steps, so both see the
// same bytes of a file that grows meanwhile.

#include <atomic>
#include <cstddef>
#include <cstdint>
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

// An answer prepared for the contents match.
enum class PreparedAnswer { Unknown, Holds, Lacks };

// The file `name` of the directory `directoryFd`, listed with the DT_*
// `type`, opened as the file reader would open it (a file swapped for a FIFO
// since its listing is never waited on), with its size; empty when it is no
// regular file or lies on a virtual file system, which never holds the text,
// and empty with a size of -1 when it could not be opened (out of
// descriptors, say): then only the file reader itself can tell. The first
// bytes are asked of the disk at once, so that the reads of a worker's next
// files are under way while it reads this one.
UniqueFd OpenCandidate(int directoryFd, const char* name, unsigned char type, VirtualMounts& mounts,
                       std::int64_t* size);

// Whether the open candidate `file` of `size` bytes holds the question's
// text, read in the file reader's steps. `chunk` holds MaxContentsOverlap +
// ContentsChunkSize bytes. Nullopt when `stopping` is set before the file is
// read to its end.
std::optional<bool> FileHoldsText(const ContentsQuestion& question, const UniqueFd& file,
                                  std::int64_t size, std::span<unsigned char> chunk,
                                  const std::atomic<bool>& stopping);

}  // namespace platform
