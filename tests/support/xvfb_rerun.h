#pragma once
// Tests that need a real X server run themselves again in a process of their
// own, on an Xvfb of their own, where an environment variable (the marker)
// tells the second run it is the one to do the work.

#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <chrono>
#include <functional>
#include <initializer_list>
#include <string>
#include <thread>
#include <vector>

#include "platform/testing/test_driver.h"
#include "tests/support/xvfb.h"

// Whether this process is the run again that `marker` names.
inline bool IsRunAgainOnXvfb(const char* marker) { return getenv(marker) != nullptr; }

// Runs the current test again in a child process on a new Xvfb (with the
// window manager asked for) and expects it to pass there. Skips the test
// when Xvfb, the window manager or one of `commands` is missing.
inline void RunThisTestAgainOnXvfb(const char* marker,
                                   Xvfb::WindowManager manager = Xvfb::WindowManager::None,
                                   std::initializer_list<const char*> commands = {}) {
  std::vector<const char*> needed = {"Xvfb"};
  if (manager == Xvfb::WindowManager::Openbox) {
    needed.push_back("openbox");
  }
  needed.insert(needed.end(), commands.begin(), commands.end());
  for (const char* command : needed) {
    if (!HaveCommand(command)) {
      GTEST_SKIP() << command << " is missing (scripts/setup.sh installs it)";
    }
  }
  const Xvfb server(manager);
  ASSERT_TRUE(server.IsRunning()) << server.Error();
  const ::testing::TestInfo* test = ::testing::UnitTest::GetInstance()->current_test_info();
  const XvfbOutcome run =
      server.Run("env QT_QPA_PLATFORM=xcb " + std::string(marker) + "=1 timeout 240 /proc/" +
                 std::to_string(getpid()) + "/exe --gtest_filter=" + test->test_suite_name() + "." +
                 test->name());
  EXPECT_TRUE(run.Succeeded()) << run.output;
  EXPECT_NE(run.output.find("[  PASSED  ] 1 test."), std::string::npos) << run.output;
}

// Processes the program's events until the condition holds, for at most
// `limit` (long enough for a loaded machine and a sanitizer build).
inline bool WaitFor(const std::function<bool()>& condition,
                    std::chrono::milliseconds limit = std::chrono::seconds(20)) {
  const auto deadline = std::chrono::steady_clock::now() + limit;
  do {
    platform::test_driver::ProcessEvents();
    if (condition()) {
      return true;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(25));
  } while (std::chrono::steady_clock::now() < deadline);
  return false;
}

// Whether the X server shows the window (mapped, and its parents too).
inline bool IsViewable(unsigned long window) {
  return RunCommand("xwininfo -id " + std::to_string(window) + " 2>/dev/null")
             .output.find("IsViewable") != std::string::npos;
}
