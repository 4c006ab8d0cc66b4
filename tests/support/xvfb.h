#pragma once
// An X server of a test's own (Xvfb), optionally with a window manager
// (openbox) on it. The server picks a free display itself and reports it
// (-displayfd), so tests that start theirs at the same moment never race for
// one.

#include <fcntl.h>
#include <poll.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "tests/support/child_process.h"
#include "tests/support/test_helpers.h"

// Whether a command is on the PATH.
inline bool HaveCommand(const char* name) { return !FindOnPath(name).empty(); }

// What a command run on an X server printed, and how it ended.
using XvfbOutcome = CommandOutcome;

// A running Xvfb with a 1024 x 768 screen, stopped with everything started
// on it when the object goes.
class Xvfb {
 public:
  enum class WindowManager { None, Openbox };

  // How long the server and the window manager may take to come up on a
  // loaded machine.
  static constexpr std::chrono::seconds StartTimeout{30};

  explicit Xvfb(WindowManager manager = WindowManager::None) {
    if (!StartServer()) {
      return;
    }
    if (manager == WindowManager::Openbox) {
      StartOpenbox();
    }
  }
  ~Xvfb() {
    StopChild(windowManager_);
    StopChild(server_);
  }
  Xvfb(const Xvfb&) = delete;
  Xvfb& operator=(const Xvfb&) = delete;

  // Whether the server, and the window manager asked for, are up.
  bool IsRunning() const { return error_.empty(); }
  // Why they are not.
  const std::string& Error() const { return error_; }
  // The display's name, ":N".
  const std::string& Display() const { return display_; }

  // Runs a shell command with DISPLAY naming this server, its standard error
  // joined to its output.
  XvfbOutcome Run(const std::string& command) const {
    XvfbOutcome outcome;
    if (!IsRunning()) {
      outcome.output = error_;
      return outcome;
    }
    return RunCommand("exec 2>&1; export DISPLAY=" + display_ + "; " + command);
  }

 private:
  using Clock = std::chrono::steady_clock;

  // Starts a program found on the PATH with `extraEnvironment` added, its
  // output thrown away; `keptDescriptor` stays open in it. -1 when it cannot
  // be started.
  static pid_t Spawn(const std::vector<std::string>& arguments,
                     const std::vector<std::string>& extraEnvironment, int keptDescriptor = -1) {
    std::vector<std::string> environment(extraEnvironment);
    for (char** entry = environ; *entry != nullptr; ++entry) {
      const std::string_view assignment = *entry;
      const std::string_view name = assignment.substr(0, assignment.find('='));
      bool isReplaced = false;
      for (const std::string& extra : extraEnvironment) {
        isReplaced = isReplaced || std::string_view(extra).substr(0, extra.find('=')) == name;
      }
      if (!isReplaced) {
        environment.emplace_back(assignment);
      }
    }
    const std::string program = FindOnPath(arguments.front());
    if (program.empty()) {
      return -1;
    }
    return SpawnChild(program, arguments, environment, {.kept = keptDescriptor});
  }

  bool StartServer() {
    int report[2];
    if (pipe2(report, O_CLOEXEC) != 0) {
      error_ = "no pipe for the display number";
      return false;
    }
    // Without -noreset the server starts afresh each time its last client
    // leaves, and now and then refuses a client that connects meanwhile.
    server_ = Spawn({"Xvfb", "-displayfd", std::to_string(report[1]), "-nolisten", "tcp",
                     "-noreset", "-screen", "0", "1024x768x24"},
                    {}, report[1]);
    close(report[1]);
    if (server_ < 0) {
      close(report[0]);
      error_ = "Xvfb could not be started (scripts/setup.sh installs it)";
      return false;
    }
    // The server writes its display number, then a line break, once it
    // takes connections; it closes the pipe without one when it fails.
    std::string number;
    const Clock::time_point deadline = Clock::now() + StartTimeout;
    while (number.empty() || number.back() != '\n') {
      const auto left =
          std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
      if (left.count() <= 0) {
        break;
      }
      pollfd waiting{report[0], POLLIN, 0};
      const int ready = poll(&waiting, 1, static_cast<int>(left.count()));
      if (ready < 0 && errno == EINTR) {
        continue;
      }
      if (ready <= 0) {
        break;
      }
      char chunk[16];
      const ssize_t got = read(report[0], chunk, sizeof chunk);
      if (got < 0 && errno == EINTR) {
        continue;
      }
      if (got <= 0) {
        break;
      }
      number.append(chunk, static_cast<std::size_t>(got));
    }
    close(report[0]);
    if (number.empty() || number.back() != '\n') {
      error_ = "Xvfb reported no display";
      return false;
    }
    number.pop_back();
    display_ = ":" + number;
    return true;
  }

  void StartOpenbox() {
    windowManager_ = Spawn({"openbox", "--sm-disable"}, {"DISPLAY=" + display_});
    if (windowManager_ < 0) {
      error_ = "openbox could not be started (scripts/setup.sh installs it)";
      return;
    }
    // A window manager announces itself on the root window once it manages
    // the screen.
    const Clock::time_point deadline = Clock::now() + StartTimeout;
    while (Clock::now() < deadline) {
      if (waitpid(windowManager_, nullptr, WNOHANG) == windowManager_) {
        windowManager_ = -1;
        error_ = "openbox ended at its start";
        return;
      }
      const XvfbOutcome check = Run("xprop -root _NET_SUPPORTING_WM_CHECK");
      if (check.Succeeded() && check.output.find("window id #") != std::string::npos) {
        return;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    error_ = "openbox did not take the screen";
  }

  pid_t server_ = -1;
  pid_t windowManager_ = -1;
  std::string display_;
  std::string error_;
};

// Runs a shell command on an X server of its own, started for it and
// stopped after it, its standard error joined to its output.
inline XvfbOutcome RunUnderXvfb(const std::string& command,
                                Xvfb::WindowManager manager = Xvfb::WindowManager::None) {
  const Xvfb server(manager);
  return server.Run(command);
}
