#pragma once
// What the look-ahead's workers ask of a candidate file, and how a worker
// reads a file to answer it: in the file reader's own steps, so both see the
// same bytes of a file that grows meanwhile.

#include <atomic>
#include <cstddef>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace platform {

class VirtualMounts;

// The file reader's chunk, and the most bytes a question may carry over
// from one chunk to the next.
inline constexpr std::size_t ContentsChunkSize = 65536;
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

// Whether the file `name` of the directory `directoryFd`, listed with the
// DT_* `type`, holds the question's text, read as the file reader would read
// it (a file swapped for a FIFO since its listing is never waited on).
// `chunk` holds MaxContentsOverlap + ContentsChunkSize bytes. Nullopt when
// `stopping` is set before the file is read to its end.
std::optional<bool> FileHoldsText(const ContentsQuestion& question, int directoryFd,
                                  const char* name, unsigned char type, VirtualMounts& mounts,
                                  std::span<unsigned char> chunk,
                                  const std::atomic<bool>& stopping);

}  // namespace platform
