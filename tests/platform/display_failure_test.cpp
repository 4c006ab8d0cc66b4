// Every way the window system can fail to open ends the same: one line on
// standard error and status 1, never an abort inside Qt. Also when the
// display goes away between the program's own check and Qt's connection.

#include <gtest/gtest.h>
#include <poll.h>
#include <stdlib.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <cstring>
#include <string>
#include <thread>

#include "platform/core/window/application.h"
#include "tests/support/temp_dir.h"
#include "tests/support/xvfb.h"

namespace {

// The socket of display number `number` on this machine.
std::string DisplaySocket(int number) { return "/tmp/.X11-unix/X" + std::to_string(number); }

int ConnectTo(const std::string& path) {
  const int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  std::strncpy(address.sun_path, path.c_str(), sizeof address.sun_path - 1);
  if (fd < 0 || connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
    if (fd >= 0) {
      close(fd);
    }
    return -1;
  }
  return fd;
}

// A display that takes one connection, passes it on to a real X server, and
// is gone before the next one: the program's check gets through, then Qt's
// own connection finds no display.
class VanishingDisplay {
 public:
  explicit VanishingDisplay(const std::string& serverSocket) : serverSocket_(serverSocket) {
    for (int number = 700 + getpid() % 200; number < 1000 && listener_ < 0; ++number) {
      const int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
      sockaddr_un address{};
      address.sun_family = AF_UNIX;
      const std::string path = DisplaySocket(number);
      std::strncpy(address.sun_path, path.c_str(), sizeof address.sun_path - 1);
      // A number another server uses, or used, is left to it.
      if (access(path.c_str(), F_OK) == 0) {
        close(fd);
        continue;
      }
      if (bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0 &&
          listen(fd, 4) == 0) {
        listener_ = fd;
        number_ = number;
      } else {
        close(fd);
      }
    }
    if (listener_ >= 0) {
      relay_ = std::thread([this] { Relay(); });
    }
  }

  ~VanishingDisplay() {
    isDone_ = true;
    if (relay_.joinable()) {
      relay_.join();
    }
    CloseListener();
  }

  VanishingDisplay(const VanishingDisplay&) = delete;
  VanishingDisplay& operator=(const VanishingDisplay&) = delete;

  bool IsListening() const { return number_ >= 0; }
  std::string Name() const { return ":" + std::to_string(number_); }
  // Whether the first connection was taken and passed on.
  bool WasConnected() const { return wasConnected_; }

 private:
  void CloseListener() {
    if (listener_ < 0) {
      return;
    }
    close(listener_);
    unlink(DisplaySocket(number_).c_str());
    listener_ = -1;
  }

  void Relay() {
    pollfd waiting{listener_, POLLIN, 0};
    int client = -1;
    while (!isDone_ && client < 0) {
      if (poll(&waiting, 1, 100) > 0) {
        client = accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC);
      }
    }
    // Gone at once: no later connection reaches the display.
    CloseListener();
    if (client < 0) {
      return;
    }
    const int server = ConnectTo(serverSocket_);
    wasConnected_ = server >= 0;
    char chunk[4096];
    while (!isDone_ && server >= 0) {
      pollfd ends[2] = {{client, POLLIN, 0}, {server, POLLIN, 0}};
      if (poll(ends, 2, 100) <= 0) {
        continue;
      }
      bool isOpen = true;
      for (int i = 0; i < 2 && isOpen; ++i) {
        if ((ends[i].revents & (POLLIN | POLLHUP | POLLERR)) == 0) {
          continue;
        }
        const ssize_t count = read(ends[i].fd, chunk, sizeof chunk);
        isOpen =
            count > 0 && write(ends[1 - i].fd, chunk, static_cast<std::size_t>(count)) == count;
      }
      if (!isOpen) {
        break;
      }
    }
    close(client);
    if (server >= 0) {
      close(server);
    }
  }

  std::string serverSocket_;
  int listener_ = -1;
  int number_ = -1;
  std::thread relay_;
  std::atomic<bool> isDone_ = false;
  std::atomic<bool> wasConnected_ = false;
};

// What the program printed on standard error, and how it ended.
struct Outcome {
  std::string error;
  int status = -1;
};

// Constructs the application in a child process whose environment starts
// with `environment` (env's arguments); the child's QT_QPA_PLATFORM is
// `platform`, or unset when it is empty. The child has a runtime directory
// of its own: without one the Wayland client library, where it is
// installed, prints a line of its own before Qt is told anything.
Outcome StartWithout(const std::string& environment, const std::string& platform) {
  static const TempDir runtimeDirectory("seekpad-runtime");
  const std::string command = "env " + environment + " XDG_RUNTIME_DIR='" +
                              runtimeDirectory.Path() + "' SEEKPAD_DISPLAY_FAILURE_CHILD='" +
                              platform + "' /proc/" + std::to_string(getpid()) +
                              "/exe --gtest_filter=DisplayFailure.* 2>&1 >/dev/null";
  CommandOutcome run = RunCommand(command);
  return {std::move(run.output), run.status};
}

void ExpectOneLineAndStatusOne(const Outcome& outcome, const std::string& line) {
  ASSERT_TRUE(WIFEXITED(outcome.status))
      << "ended by signal " << (WIFSIGNALED(outcome.status) ? WTERMSIG(outcome.status) : 0) << "\n"
      << outcome.error;
  EXPECT_EQ(WEXITSTATUS(outcome.status), 1);
  EXPECT_EQ(outcome.error, line);
}

TEST(DisplayFailure, EveryWayQtCannotOpenADisplayEndsInOneLineAndStatusOne) {
  if (const char* platform = getenv("SEEKPAD_DISPLAY_FAILURE_CHILD")) {
    if (*platform == '\0') {
      unsetenv("QT_QPA_PLATFORM");
    } else {
      setenv("QT_QPA_PLATFORM", platform, 1);
    }
    platform::Application application("Seekpad");
    ADD_FAILURE() << "the application was constructed without a display";
    return;
  }
  struct Row {
    const char* label;
    std::string environment;
    std::string platform;
    std::string line;
  };
  const Row rows[] = {
      {"the Wayland platform without a Wayland display", "-u DISPLAY -u WAYLAND_DISPLAY", "wayland",
       "Seekpad: no display to show windows on (Qt cannot open the platform \"wayland\")\n"},
      {"a Wayland display and no X display", "-u DISPLAY WAYLAND_DISPLAY=seekpad-none", "",
       "Seekpad: no display to show windows on (Qt cannot open the platform \"wayland\")\n"},
      {"a platform that has no plugin", "-u DISPLAY -u WAYLAND_DISPLAY", "no-such-platform",
       "Seekpad: no display to show windows on (Qt cannot open the platform "
       "\"no-such-platform\")\n"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.label);
    ExpectOneLineAndStatusOne(StartWithout(row.environment, row.platform), row.line);
  }

  // A display that answers the program's check and is gone when Qt connects.
  if (!HaveCommand("Xvfb")) {
    GTEST_SKIP() << "Xvfb is missing (scripts/setup.sh installs it)";
  }
  const Xvfb server;
  ASSERT_TRUE(server.IsRunning()) << server.Error();
  VanishingDisplay vanishing(DisplaySocket(std::stoi(server.Display().substr(1))));
  ASSERT_TRUE(vanishing.IsListening());
  const Outcome outcome =
      StartWithout("-u WAYLAND_DISPLAY DISPLAY=" + vanishing.Name(), std::string("xcb"));
  EXPECT_TRUE(vanishing.WasConnected()) << "the program's check did not reach the display";
  ExpectOneLineAndStatusOne(
      outcome, "Seekpad: no display to show windows on (Qt cannot open the platform \"xcb\")\n");
}

}  // namespace
