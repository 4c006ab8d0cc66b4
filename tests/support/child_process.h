#pragma once
// Programs a test starts and stops itself: found on the PATH, started with an
// environment of the test's choosing, stopped should the test process die
// first, and ended politely, then for good.

#include <fcntl.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <string>
#include <thread>
#include <vector>

// The full path of a program on the PATH, or empty.
inline std::string FindOnPath(const std::string& name) {
  const char* path = getenv("PATH");
  const std::string directories = path != nullptr ? path : "/usr/bin:/bin";
  std::size_t at = 0;
  while (at <= directories.size()) {
    std::size_t end = directories.find(':', at);
    if (end == std::string::npos) {
      end = directories.size();
    }
    const std::string candidate = directories.substr(at, end - at) + "/" + name;
    if (access(candidate.c_str(), X_OK) == 0) {
      return candidate;
    }
    at = end + 1;
  }
  return {};
}

// How a child started by SpawnChild is set up.
struct ChildSetup {
  // Where its standard output and error go; -1 throws them away.
  int output = -1;
  // A descriptor left open in it, or -1.
  int kept = -1;
  // Whether it leads a process group of its own, so that StopChild ends
  // whatever it started as well.
  bool ownGroup = false;
};

// Starts `program` (a path) with exactly `arguments` and `environment`, its
// standard input from /dev/null. The child gets SIGTERM should this process
// die first. -1 when it cannot be started.
inline pid_t SpawnChild(const std::string& program, const std::vector<std::string>& arguments,
                        const std::vector<std::string>& environment, ChildSetup setup = {}) {
  // Everything is made before the fork: the child may only call what is
  // safe in a copy of a threaded process.
  std::vector<char*> argv;
  for (const std::string& argument : arguments) {
    argv.push_back(const_cast<char*>(argument.data()));
  }
  argv.push_back(nullptr);
  std::vector<char*> envp;
  for (const std::string& entry : environment) {
    envp.push_back(const_cast<char*>(entry.data()));
  }
  envp.push_back(nullptr);
  const int nowhere = open("/dev/null", O_RDWR | O_CLOEXEC);
  if (nowhere < 0) {
    return -1;
  }
  const int output = setup.output >= 0 ? setup.output : nowhere;
  const pid_t parent = getpid();
  const pid_t child = fork();
  if (child == 0) {
    if (setup.ownGroup) {
      setpgid(0, 0);
    }
    prctl(PR_SET_PDEATHSIG, SIGTERM);
    if (getppid() != parent) {
      _exit(127);
    }
    dup2(nowhere, STDIN_FILENO);
    dup2(output, STDOUT_FILENO);
    dup2(output, STDERR_FILENO);
    if (setup.kept >= 0) {
      fcntl(setup.kept, F_SETFD, 0);
    }
    execve(program.c_str(), argv.data(), envp.data());
    _exit(127);
  }
  close(nowhere);
  return child;
}

// Stops a child (with its group when it leads one) and reaps it: SIGTERM,
// then SIGKILL after five seconds. The child is -1 afterwards.
inline void StopChild(pid_t& child, bool wholeGroup = false) {
  if (child <= 0) {
    return;
  }
  const pid_t target = wholeGroup ? -child : child;
  kill(target, SIGTERM);
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
  while (waitpid(child, nullptr, WNOHANG) == 0) {
    if (std::chrono::steady_clock::now() >= deadline) {
      kill(target, SIGKILL);
      waitpid(child, nullptr, 0);
      break;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  child = -1;
}
