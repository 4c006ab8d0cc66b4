// The scan's pulse: its handler runs only on the thread that installed it,
// at most once an interval and never at a scan's first step, and a wait on
// a worker's job gives it its turns.

#include "platform/core/disk/scan_pulse.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

namespace {

using namespace std::chrono_literals;

int pulses = 0;
void CountPulse() { ++pulses; }

// Installs the counting pulse for the test's thread and removes it after.
class ScanPulseTest : public ::testing::Test {
 protected:
  void SetUp() override { pulses = 0; }
  void TearDown() override { platform::SetScanPulse(nullptr); }

  // Steps as a scan does, for `duration`.
  static void StepFor(std::chrono::milliseconds duration) {
    const auto end = std::chrono::steady_clock::now() + duration;
    while (std::chrono::steady_clock::now() < end) {
      platform::ScanPulse();
    }
  }
};

TEST_F(ScanPulseTest, TurnsComeOnceAnIntervalAndNotAtAScansStart) {
  platform::SetScanPulse(&CountPulse, 40ms);
  platform::ScanPulse();
  EXPECT_EQ(pulses, 0) << "a scan's first step starts the clock";
  StepFor(30ms);
  EXPECT_EQ(pulses, 0) << "a short scan has no turn";
  StepFor(400ms);
  // Ten intervals in the time; the coarse clock and a loaded machine may cost some.
  EXPECT_GE(pulses, 5);
  EXPECT_LE(pulses, 11);

  // The loop went idle: the next scan starts afresh.
  platform::RestartScanPulse();
  const int before = pulses;
  StepFor(20ms);
  EXPECT_EQ(pulses, before);
}

TEST_F(ScanPulseTest, StepsOnAnotherThreadNeverRunTheHandler) {
  platform::SetScanPulse(&CountPulse, 0ms);
  std::thread worker([] {
    for (int i = 0; i < 1000; ++i) {
      platform::ScanPulse();
      std::this_thread::sleep_for(10us);
    }
  });
  worker.join();
  EXPECT_EQ(pulses, 0);
}

TEST_F(ScanPulseTest, AWaitOnAJobGivesThePulseItsTurnsUntilTheJobEnds) {
  struct Row {
    const char* label;
    bool isPulsed;
  };
  for (const Row& row : {Row{"with a pulse", true}, Row{"without one", false}}) {
    SCOPED_TRACE(row.label);
    pulses = 0;
    platform::SetScanPulse(row.isPulsed ? &CountPulse : nullptr, 10ms);
    platform::ScanPulse();  // The scan has started.
    std::atomic<int> state = 1;
    std::thread worker([&] {
      std::this_thread::sleep_for(300ms);
      state = 2;
      state.notify_all();
    });
    platform::WaitPulsing(state, 1);
    worker.join();
    EXPECT_EQ(state.load(), 2);
    if (row.isPulsed) {
      EXPECT_GE(pulses, 10);
    } else {
      EXPECT_EQ(pulses, 0);
    }
  }
}

}  // namespace
