#pragma once
// Work ahead of one scan: a pool of background threads lists directories
// before the scan reaches them and answers the contents question for the
// candidates it will meet, in the order the scan will ask. The scan's own
// calls (ChangeDirectory, FindFirst/FindNext, the contents match) take the
// prepared answers and wait only for one that is being worked out, so what
// the scan finds never depends on the number of threads. Bounded in
// listed entries and open descriptors; everything ends with the object.

#include <cstddef>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace platform {

// What the workers ask of a candidate file. Every member may be called from
// several threads at once, and none touches a window.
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

// The number of workers for a search: SEEKPAD_THREADS (1 to 64), by default
// the online processors, at most 16. A bad value is reported once on stderr
// and the default taken. 1 means no look-ahead: the sequential scan.
int LookAheadThreads();

class LookAheadEngine;

class LookAhead {
 public:
  // Starts `threads` workers on the tree below the current directory of the
  // current drive; with a question they also answer it for candidates.
  LookAhead(int threads, std::optional<ContentsQuestion> question);
  // Stops the workers and closes every descriptor they opened.
  ~LookAhead();
  LookAhead(const LookAhead&) = delete;
  LookAhead& operator=(const LookAhead&) = delete;

 private:
  std::unique_ptr<LookAheadEngine> engine_;
};

// The prepared answer for the file the current directory's listing delivered
// last, when it is that name and the question's key is `key`; waits while a
// worker is reading it. Unknown: the caller reads the file itself.
PreparedAnswer TakePreparedAnswer(std::string_view name, std::string_view key);
// The caller found by itself that a file holds the text.
void NoteContentsHit();

}  // namespace platform
