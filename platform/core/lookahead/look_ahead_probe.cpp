// The one probe tests may install on the look-ahead.

#include "platform/core/lookahead/look_ahead_probe.h"

namespace platform {

namespace {

std::atomic<LookAheadProbe*> installed = nullptr;

}  // namespace

void InstallLookAheadProbe(LookAheadProbe* probe) { installed.store(probe); }

LookAheadProbe* TheLookAheadProbe() { return installed.load(std::memory_order_relaxed); }

}  // namespace platform
