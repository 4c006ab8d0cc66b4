#pragma once
// Starting a command under an X server of its own (Xvfb), safely while other
// tests start theirs at the same moment.

#include <stdio.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>

// Whether a command is on the PATH.
inline bool HaveCommand(const char* name) {
  return std::system(("command -v " + std::string(name) + " >/dev/null 2>&1").c_str()) == 0;
}

// What a command run under Xvfb printed, and how it ended.
struct XvfbOutcome {
  std::string output;
  int status = -1;
  // Whether the command exited with status 0.
  bool Succeeded() const { return WIFEXITED(status) && WEXITSTATUS(status) == 0; }
};

// Runs a shell command under a new Xvfb with a 1024 x 768 screen, its
// standard error joined to its output. xvfb-run -a alone starts every search
// for a free display at 99, so tests started together race for the same one;
// here each process starts at a number of its own, and xvfb-run moves on to
// the next free display when a server is already running on one.
inline XvfbOutcome RunUnderXvfb(const std::string& command) {
  const std::string line = "xvfb-run -a -n " + std::to_string(200 + getpid() % 5000) +
                           " -s '-screen 0 1024x768x24' " + command + " 2>&1";
  XvfbOutcome outcome;
  FILE* pipe = popen(line.c_str(), "r");
  if (pipe == nullptr) return outcome;
  char chunk[512];
  while (fgets(chunk, sizeof chunk, pipe) != nullptr) outcome.output += chunk;
  outcome.status = pclose(pipe);
  return outcome;
}
