#pragma once
// Work ahead of one scan: a pool of background threads lists directories
// before the scan reaches them and answers the contents question for the
// candidates it will meet, in the order the scan will ask. The scan's own
// calls (ChangeDirectory, FindFirst/FindNext, the contents match) take the
// prepared answers and wait only for one that is being worked out, so what
// the scan finds never depends on the number of threads. Bounded in
// listed entries and open descriptors; everything ends with the object.

#include <memory>
#include <optional>
#include <string_view>

#include "platform/core/lookahead/contents_question.h"

namespace platform {

// The number of workers for a search: SEEKPAD_THREADS (1 to 64), by default
// the online processors the process may run on, at most 16. A bad value is
// reported once on stderr and the default taken. 1 means no look-ahead: the
// sequential scan.
int LookAheadThreads();

class LookAheadEngine;

// What the scan took from the latest look-ahead that ended (tests).
LookAheadCounts LatestLookAheadCounts();

class LookAhead {
 public:
  // Starts `threads` workers on the tree below the current directory of the
  // current drive, handed to the directory services as the scan's helper;
  // with a question they also answer it for candidates. Nothing when a
  // helper is handed already.
  LookAhead(int threads, std::optional<ContentsQuestion> question);
  // Takes the helper back, stops the workers and closes every descriptor
  // they opened.
  ~LookAhead();
  LookAhead(const LookAhead&) = delete;
  LookAhead& operator=(const LookAhead&) = delete;

  // The workers that could be started: fewer than asked where threads or
  // memory ran short, 0 for the plain scan.
  int Workers() const;

 private:
  // Shared with the workers, which may end after the search.
  std::shared_ptr<LookAheadEngine> engine_;
};

}  // namespace platform
