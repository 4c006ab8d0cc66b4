#pragma once
// An X server of the test's own (Xvfb, which picks a free display and
// reports it), optionally with a window manager (openbox) running on it.
// Every wait is bounded.

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <stdio.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <string>
#include <thread>
#include <vector>

class XvfbServer {
 public:
  enum class WindowManager { None, Openbox };

  explicit XvfbServer(WindowManager manager = WindowManager::None) {
    int report[2];
    if (pipe(report) != 0) return;
    server_ = fork();
    if (server_ == 0) {
      close(report[0]);
      const std::string fd = std::to_string(report[1]);
      // Output of the server would only clutter the test's.
      const int null = open("/dev/null", O_WRONLY);
      dup2(null, 1);
      dup2(null, 2);
      execlp("Xvfb", "Xvfb", "-displayfd", fd.c_str(), "-screen", "0", "1024x768x24", "-nolisten",
             "tcp", static_cast<char*>(nullptr));
      _exit(127);
    }
    close(report[1]);
    if (server_ < 0) {
      close(report[0]);
      return;
    }
    std::string number;
    pollfd readable{report[0], POLLIN, 0};
    while (poll(&readable, 1, 10000) > 0) {
      char c = 0;
      if (read(report[0], &c, 1) != 1 || c == '\n') break;
      number += c;
    }
    close(report[0]);
    if (number.empty()) return;
    display_ = ":" + number;
    if (manager == WindowManager::Openbox && !StartOpenbox()) display_.clear();
  }

  ~XvfbServer() {
    for (pid_t pid : {manager_, server_}) {
      if (pid <= 0) continue;
      kill(pid, SIGTERM);
      waitpid(pid, nullptr, 0);
    }
  }

  XvfbServer(const XvfbServer&) = delete;
  XvfbServer& operator=(const XvfbServer&) = delete;

  // Whether the server (and the window manager asked for) runs.
  bool IsRunning() const { return !display_.empty(); }
  // The display's name, ":N".
  const std::string& Display() const { return display_; }

  // Runs a command with this display and returns its standard output.
  std::string Output(const std::string& command) const {
    std::string output;
    FILE* pipe = popen(("DISPLAY=" + display_ + " " + command).c_str(), "r");
    if (pipe == nullptr) return output;
    char chunk[512];
    while (fgets(chunk, sizeof chunk, pipe) != nullptr) output += chunk;
    pclose(pipe);
    return output;
  }

 private:
  bool StartOpenbox() {
    manager_ = fork();
    if (manager_ == 0) {
      setenv("DISPLAY", display_.c_str(), 1);
      const int null = open("/dev/null", O_WRONLY);
      dup2(null, 1);
      dup2(null, 2);
      execlp("openbox", "openbox", static_cast<char*>(nullptr));
      _exit(127);
    }
    if (manager_ < 0) return false;
    // The manager is in charge once it names itself on the root window.
    for (int i = 0; i < 200; ++i) {
      if (Output("xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null").find("window id") !=
          std::string::npos) {
        return true;
      }
      if (waitpid(manager_, nullptr, WNOHANG) == manager_) {
        manager_ = -1;
        return false;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return false;
  }

  pid_t server_ = -1;
  pid_t manager_ = -1;
  std::string display_;
};
