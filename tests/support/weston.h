#pragma once
// A Wayland compositor of a test's own: weston with its headless back end
// (drawn in memory, so screenshots show what a user would see), optionally
// with Xwayland. Its socket lives in a runtime directory of its own (mode
// 0700, as the session's is), so two tests never share one.

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "tests/support/child_process.h"
#include "tests/support/temp_dir.h"
#include "tests/support/test_helpers.h"

class Weston {
 public:
  enum class Xwayland { No, Yes };

  // How long weston and its X server may take to come up on a loaded machine.
  static constexpr std::chrono::seconds StartTimeout{30};
  // The socket's name inside the runtime directory.
  static constexpr const char* SocketName = "wayland-seekpad";

  // On `xDisplay` (an X server's ":N"), weston runs in an 800 x 600 window of
  // that server instead, whose pointer and keyboard become its seat: a click
  // there reaches weston as a user's would.
  explicit Weston(Xwayland xwayland = Xwayland::No, const std::string& xDisplay = "")
      : runtime_("seekpad-weston") {
    if (runtime_.Path().empty() || chmod(runtime_.Path().c_str(), 0700) != 0) {
      error_ = "no runtime directory";
      return;
    }
    log_ = runtime_.Path() + "/weston.log";
    const std::string program = FindOnPath("weston");
    if (program.empty()) {
      error_ = "weston is missing (scripts/setup.sh installs it)";
      return;
    }
    std::vector<std::string> arguments = {
        "weston", xDisplay.empty() ? "--backend=headless-backend.so" : "--backend=x11-backend.so",
        "--use-pixman", std::string("--socket=") + SocketName, "--idle-time=0",
        // The screenshooter and the protocol dump.
        "--debug"};
    // In a window of an X server it leaves room around itself, where the
    // pointer can leave and enter it as a user's would.
    const bool inWindow = !xDisplay.empty();
    arguments.emplace_back(inWindow ? "--width=800" : "--width=1024");
    arguments.emplace_back(inWindow ? "--height=600" : "--height=768");
    if (xwayland == Xwayland::Yes) {
      arguments.emplace_back("--xwayland");
    }
    std::vector<std::string> environment = {
        "XDG_RUNTIME_DIR=" + runtime_.Path(),
        "PATH=" + std::string(getenv("PATH") ? getenv("PATH") : "/usr/bin:/bin"),
        "HOME=" + runtime_.Path()};
    if (!xDisplay.empty()) {
      environment.push_back("DISPLAY=" + xDisplay);
    }
    const int output = open(log_.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    // Its own group: weston starts its shell's helpers and Xwayland, which go with it.
    compositor_ = SpawnChild(program, arguments, environment, {.output = output, .ownGroup = true});
    if (output >= 0) {
      close(output);
    }
    if (compositor_ < 0) {
      error_ = "weston could not be started";
      return;
    }
    const auto deadline = std::chrono::steady_clock::now() + StartTimeout;
    const std::string socket = runtime_.Path() + "/" + SocketName;
    while (std::chrono::steady_clock::now() < deadline) {
      struct stat status;
      const bool hasSocket = stat(socket.c_str(), &status) == 0 && S_ISSOCK(status.st_mode);
      if (hasSocket && xwayland == Xwayland::Yes) {
        xDisplay_ = XDisplayFromLog();
      }
      if (hasSocket && (xwayland == Xwayland::No || !xDisplay_.empty())) {
        return;
      }
      if (waitpid(compositor_, nullptr, WNOHANG) == compositor_) {
        compositor_ = -1;
        error_ = "weston ended at its start: " + Log();
        return;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    error_ = "weston did not come up: " + Log();
  }
  ~Weston() { StopChild(compositor_, true); }
  Weston(const Weston&) = delete;
  Weston& operator=(const Weston&) = delete;

  bool IsRunning() const { return error_.empty(); }
  const std::string& Error() const { return error_; }
  const std::string& RuntimeDirectory() const { return runtime_.Path(); }
  // Xwayland's display, ":N", or empty without it.
  const std::string& XDisplay() const { return xDisplay_; }
  // What weston wrote so far.
  std::string Log() const {
    std::ifstream in(log_);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
  }

  // Runs a shell command as a client of this compositor on a Wayland session
  // (its X display, if any, is Xwayland's), its standard error joined to its
  // output. QT_QPA_PLATFORM is left unset: Qt chooses as on a user's session.
  CommandOutcome Run(const std::string& command) const {
    if (!IsRunning()) {
      return {error_, -1};
    }
    std::string environment = "export XDG_RUNTIME_DIR='" + runtime_.Path() +
                              "' WAYLAND_DISPLAY=" + SocketName + " XDG_SESSION_TYPE=wayland; ";
    environment += xDisplay_.empty() ? "unset DISPLAY; " : "export DISPLAY=" + xDisplay_ + "; ";
    return RunCommand("exec 2>&1; unset QT_QPA_PLATFORM; " + environment + command);
  }

 private:
  std::string XDisplayFromLog() const {
    const std::string text = Log();
    const std::string marker = "xserver listening on display ";
    const auto at = text.find(marker);
    if (at == std::string::npos) {
      return {};
    }
    const auto start = at + marker.size();
    const auto end = text.find_first_not_of(":0123456789", start);
    return text.substr(start, end - start);
  }

  TempDir runtime_;
  std::string log_;
  pid_t compositor_ = -1;
  std::string xDisplay_;
  std::string error_;
};
