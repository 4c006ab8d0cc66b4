// The look-ahead's thread count and the scan's side of its prepared answers.

#include "platform/core/lookahead/look_ahead.h"

#include <algorithm>
#include <charconv>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "platform/core/disk/drives.h"
#include "platform/core/lookahead/look_ahead_engine.h"

namespace platform {

namespace {

constexpr int MaxThreads = 64;
constexpr int MaxDefaultThreads = 16;

LookAheadCounts latestCounts;

// The online processors, or fewer where the process may run on fewer
// (taskset, a container's share): more workers than processors only take
// turns on them.
int DefaultThreads() {
  return std::clamp(LookAheadEngine::UsableProcessors(), 1, MaxDefaultThreads);
}

}  // namespace

int LookAheadThreads() {
  const int fallback = DefaultThreads();
  const char* value = std::getenv("SEEKPAD_THREADS");
  if (value == nullptr || *value == '\0') {
    return fallback;
  }
  const std::string_view text(value);
  int threads = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), threads);
  if (error == std::errc() && end == text.data() + text.size() && threads >= 1 &&
      threads <= MaxThreads) {
    return threads;
  }
  // Said once for each bad value, not at every search.
  static auto* reported = new std::string;
  if (*reported != text) {
    std::fprintf(stderr,
                 "seekpad: SEEKPAD_THREADS=\"%s\" is not a number from 1 to %d; using %d threads\n",
                 value, MaxThreads, fallback);
    reported->assign(text);
  }
  return fallback;
}

LookAhead::LookAhead(int threads, std::optional<ContentsQuestion> question) {
  latestCounts = {};
  if (TheScanHelper() != nullptr || threads < 1) {
    return;
  }
  engine_ = LookAheadEngine::Start(std::min(threads, MaxThreads), std::move(question),
                                   LookAheadEngine::DescriptorBudget());
  if (engine_) {
    SetScanHelper(engine_.get());
  }
}

LookAheadCounts LatestLookAheadCounts() { return latestCounts; }

LookAhead::~LookAhead() {
  if (!engine_) {
    return;
  }
  latestCounts = engine_->Counts();
  if (TheScanHelper() == engine_.get()) {
    SetScanHelper(nullptr);
  }
  engine_->Stop();
}

int LookAhead::Workers() const { return engine_ ? engine_->Workers() : 0; }

}  // namespace platform
