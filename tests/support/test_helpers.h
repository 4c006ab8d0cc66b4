#pragma once
// Small helpers several test files share: whole-file reads and writes, the
// INI text comparisons the tests make on their own, and a watchdog.

#include <stdio.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <string_view>

#include "platform/core/posix/ascii.h"

// The bytes of a file, or nullopt when it cannot be opened.
inline std::optional<std::string> ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    return std::nullopt;
  }
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Replaces a file with the bytes given.
inline void WriteFile(const std::string& path, std::string_view bytes) {
  std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
}

// The text without its leading and trailing blanks (spaces and tabs).
inline std::string_view Trim(std::string_view text) {
  while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) {
    text.remove_prefix(1);
  }
  while (!text.empty() && (text.back() == ' ' || text.back() == '\t')) {
    text.remove_suffix(1);
  }
  return text;
}

// What a shell command printed on its standard output, and how it ended.
struct CommandOutcome {
  std::string output;
  int status = -1;
  // Whether the command exited with status 0.
  bool Succeeded() const { return WIFEXITED(status) && WEXITSTATUS(status) == 0; }
};

// Runs a command through the shell and waits for its end.
inline CommandOutcome RunCommand(const std::string& command) {
  CommandOutcome outcome;
  FILE* pipe = popen(command.c_str(), "r");
  if (pipe == nullptr) {
    return outcome;
  }
  char chunk[512];
  while (std::size_t count = fread(chunk, 1, sizeof chunk, pipe)) {
    outcome.output.append(chunk, count);
  }
  outcome.status = pclose(pipe);
  return outcome;
}

// Whether two INI names are equal, ASCII letters compared case-insensitively.
inline bool SameName(std::string_view a, std::string_view b) {
  return platform::EqualIgnoringAsciiCase(a, b);
}

// Ends the test program when a call never returns, rather than leaving it to
// the test runner's much longer limit.
class Watchdog {
 public:
  explicit Watchdog(unsigned seconds) { alarm(seconds); }
  ~Watchdog() { alarm(0); }
  Watchdog(const Watchdog&) = delete;
  Watchdog& operator=(const Watchdog&) = delete;
};
