#pragma once
// Runs a check as an unprivileged user: as root (CI, these machines) the
// permission bits a test sets up would stop nothing.

#include <grp.h>
#include <pwd.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "platform/core/posix/posix_io.h"

// The exit code that says the child could not give up its rights.
inline constexpr int CannotDropRights = 77;

// Runs `body` in a child process, as "nobody" when the test runs as root, and
// returns its result (0 when every check held, else the number of the first
// that failed), or CannotDropRights.
inline int RunUnprivileged(const std::function<int()>& body) {
  pid_t child = fork();
  if (child == 0) {
    if (geteuid() == 0) {
      const passwd* nobody = getpwnam("nobody");
      if (nobody == nullptr || setgroups(0, nullptr) != 0 ||
          setresgid(nobody->pw_gid, nobody->pw_gid, nobody->pw_gid) != 0 ||
          setresuid(nobody->pw_uid, nobody->pw_uid, nobody->pw_uid) != 0) {
        _exit(CannotDropRights);
      }
    }
    _exit(body());
  }
  if (child < 0) {
    return CannotDropRights;
  }
  int status = 0;
  if (!platform::WaitForChild(child, &status)) {
    return -1;
  }
  return WIFEXITED(status) ? WEXITSTATUS(status) : 100 + WTERMSIG(status);
}

// How a run of this test program as another user ended.
struct ChildRun {
  bool passed = false;  // Exit status 0 and exactly one test passed.
  std::string output;
};

// Runs this test program again as "nobody" (through setpriv), limited to the
// tests `filter` names and with `assignment` ("NAME=value") in its
// environment, so that the test can see it is the child. A process of its
// own rather than a fork: a forked child would share the window system's
// state with the parent. Nullopt when the test does not run as root or
// setpriv is missing.
// Runs one test of this executable again in a child, with one environment
// assignment, behind `prefix` (a command such as setpriv, or nothing), and
// keeps what it printed.
inline ChildRun RunTestInChild(std::string_view filter, std::string_view assignment,
                               std::string_view prefix = "") {
  ChildRun run;
  char self[4096] = {};
  if (readlink("/proc/self/exe", self, sizeof self - 1) <= 0) {
    run.output = "no /proc/self/exe";
    return run;
  }
  const std::string command = "env '" + std::string(assignment) + "' " + std::string(prefix) + "'" +
                              self + "' '--gtest_filter=" + std::string(filter) + "' 2>&1";
  FILE* child = popen(command.c_str(), "r");
  if (child == nullptr) {
    return run;
  }
  char chunk[512];
  while (std::size_t count = std::fread(chunk, 1, sizeof chunk, child)) {
    run.output.append(chunk, count);
  }
  const int status = pclose(child);
  run.passed = WIFEXITED(status) && WEXITSTATUS(status) == 0 &&
               run.output.find("[  PASSED  ] 1 test.") != std::string::npos;
  return run;
}

// The prefix that runs a command as the unprivileged user, or nullopt where
// this process cannot (not root, or no setpriv).
inline std::optional<std::string> AsNobodyPrefix() {
  if (geteuid() != 0 || std::system("setpriv --version >/dev/null 2>&1") != 0) {
    return std::nullopt;
  }
  return "setpriv --reuid=nobody --regid=nogroup --clear-groups ";
}

inline std::optional<ChildRun> RerunAsNobody(std::string_view filter, std::string_view assignment) {
  const std::optional<std::string> prefix = AsNobodyPrefix();
  if (!prefix) {
    return std::nullopt;
  }
  return RunTestInChild(filter, assignment, *prefix);
}
