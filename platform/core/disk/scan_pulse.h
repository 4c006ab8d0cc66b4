#pragma once
// The beat that keeps the windows alive while a scan holds the GUI thread:
// the window layer installs a handler, and the directory and file services
// call ScanPulse() where the scan steps. The handler runs at most once an
// interval, so a step pays one clock read when nothing is due.

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <thread>

namespace platform {

// What a pulse does (repaint, answer the desktop); never reaches the program.
using ScanPulseHandler = void (*)();

// The time between two turns of the handler, unless a test sets another.
inline constexpr std::chrono::milliseconds DefaultPulseInterval{50};

// Installs `handler` for the calling thread (the GUI thread), or removes it
// with null. Steps on other threads never run it.
void SetScanPulse(ScanPulseHandler handler,
                  std::chrono::nanoseconds interval = DefaultPulseInterval);
// The handler installed, or null.
ScanPulseHandler CurrentScanPulse();
// The window layer's loop is idle: the next step starts a scan, whose first
// turn comes an interval later (a short scan never has one).
void RestartScanPulse();

namespace scan_pulse_detail {
// Defined here, constant-initialised: read without a call to any wrapper.
inline thread_local bool isPulsedThread = false;
// Runs the handler if its time has come.
void PulseIfDue();
// Lets the calling thread's sleeps end on time (the kernel otherwise adds
// up to 50 microseconds to each), and restores what it had.
void BeginShortSleeps();
void EndShortSleeps();
}  // namespace scan_pulse_detail

// Gives the handler its turn if the interval has passed since its last one.
inline void ScanPulse() {
  if (scan_pulse_detail::isPulsedThread) {
    scan_pulse_detail::PulseIfDue();
  }
}

// Waits while `value` holds `old`, as value.wait(old) does, but with the
// pulse given its turns meanwhile when the calling thread has one.
template <class T>
void WaitPulsing(const std::atomic<T>& value, T old) {
  if (!scan_pulse_detail::isPulsedThread) {
    value.wait(old);
    return;
  }
  // An atomic wait has no timeout. A wait on one read from a disk, most of
  // them, yields the processor until the job ends, which sees the end at
  // once; a longer one (a cold disk, a share) sleeps in steps of a 64th of
  // the time waited so far, from 50 microseconds up to one millisecond, so
  // its end is seen late by at most that share or 50 microseconds.
  using Clock = std::chrono::steady_clock;
  constexpr auto YieldingWait = std::chrono::milliseconds(2);
  const Clock::time_point start = Clock::now();
  bool isSleeping = false;
  while (value.load() == old) {
    ScanPulse();
    const auto waited = Clock::now() - start;
    if (waited < YieldingWait) {
      std::this_thread::yield();
      continue;
    }
    if (!isSleeping) {
      scan_pulse_detail::BeginShortSleeps();
      isSleeping = true;
    }
    std::this_thread::sleep_for(std::clamp<Clock::duration>(
        waited / 64, std::chrono::microseconds(50), std::chrono::milliseconds(1)));
  }
  if (isSleeping) {
    scan_pulse_detail::EndShortSleeps();
  }
}

}  // namespace platform
