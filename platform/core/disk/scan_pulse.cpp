// The scan's pulse: the handler, its interval and the time of its next turn.

#include "platform/core/disk/scan_pulse.h"

#include <sys/prctl.h>
#include <time.h>

namespace platform {
namespace scan_pulse_detail {

namespace {

ScanPulseHandler handler = nullptr;
std::int64_t intervalNanoseconds = 0;
// Negative while no scan has stepped since the loop was last idle.
std::int64_t nextPulse = -1;
bool isPulsing = false;

// The coarse clock is read from memory the kernel keeps, without a system
// call: cheap enough for every directory entry and every block read.
std::int64_t Now() {
  timespec now{};
  clock_gettime(CLOCK_MONOTONIC_COARSE, &now);
  return static_cast<std::int64_t>(now.tv_sec) * 1'000'000'000 + now.tv_nsec;
}

}  // namespace

void PulseIfDue() {
  const std::int64_t now = Now();
  if (nextPulse < 0) {
    nextPulse = now + intervalNanoseconds;
    return;
  }
  if (now < nextPulse || isPulsing || handler == nullptr) {
    return;
  }
  // A step the handler itself makes (a repaint reading a file) is no new turn.
  isPulsing = true;
  handler();
  isPulsing = false;
  nextPulse = Now() + intervalNanoseconds;
}

namespace {
thread_local int savedTimerSlack = -1;
}  // namespace

void BeginShortSleeps() {
  savedTimerSlack = prctl(PR_GET_TIMERSLACK, 0, 0, 0, 0);
  prctl(PR_SET_TIMERSLACK, 1, 0, 0, 0);
}

void EndShortSleeps() {
  if (savedTimerSlack > 0) {
    prctl(PR_SET_TIMERSLACK, savedTimerSlack, 0, 0, 0);
  }
}

}  // namespace scan_pulse_detail

void SetScanPulse(ScanPulseHandler handler, std::chrono::nanoseconds interval) {
  scan_pulse_detail::handler = handler;
  scan_pulse_detail::intervalNanoseconds = interval.count();
  scan_pulse_detail::nextPulse = -1;
  scan_pulse_detail::isPulsedThread = handler != nullptr;
}

ScanPulseHandler CurrentScanPulse() { return scan_pulse_detail::handler; }

void RestartScanPulse() { scan_pulse_detail::nextPulse = -1; }

}  // namespace platform
