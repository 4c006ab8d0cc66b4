#pragma once
// Changes to one directory's entries as they happen (inotify), so that a test
// proving that nothing happened waits for the event that would show it
// rather than for a fixed time.

#include <gtest/gtest.h>
#include <poll.h>
#include <sys/inotify.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <functional>
#include <string>

// How long a test gives a program that should not have been started to show
// itself (write or move a file into place) before it takes that none was.
inline constexpr std::chrono::milliseconds StrayProgramTime{300};

class DirectoryWatch {
 public:
  // Watches entries made, written, moved in or removed in `directory`.
  explicit DirectoryWatch(const std::string& directory)
      : descriptor_(inotify_init1(IN_CLOEXEC | IN_NONBLOCK)) {
    if (descriptor_ >= 0 &&
        inotify_add_watch(descriptor_, directory.c_str(),
                          IN_CREATE | IN_MODIFY | IN_CLOSE_WRITE | IN_MOVED_TO | IN_DELETE) >= 0) {
      return;
    }
    ADD_FAILURE() << "cannot watch " << directory << ": " << strerror(errno);
    if (descriptor_ >= 0) {
      close(descriptor_);
    }
    descriptor_ = -1;
  }
  ~DirectoryWatch() {
    if (descriptor_ >= 0) {
      close(descriptor_);
    }
  }
  DirectoryWatch(const DirectoryWatch&) = delete;
  DirectoryWatch& operator=(const DirectoryWatch&) = delete;

  // Whether `condition` holds now or comes to hold within `timeout`; it is
  // checked again after every change in the directory. What changed before
  // the watch began is the condition's to see.
  bool WaitUntil(const std::function<bool()>& condition, std::chrono::milliseconds timeout) {
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    while (!condition()) {
      const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
          deadline - std::chrono::steady_clock::now());
      if (descriptor_ < 0 || left.count() <= 0) {
        return false;
      }
      pollfd waiting{descriptor_, POLLIN, 0};
      const int ready = poll(&waiting, 1, static_cast<int>(left.count()));
      if (ready < 0 && errno != EINTR) {
        return condition();
      }
      // Take the events; the condition says whether they were the awaited one.
      alignas(inotify_event) char events[4096];
      while (read(descriptor_, events, sizeof events) > 0) {
      }
    }
    return true;
  }

 private:
  int descriptor_;
};
