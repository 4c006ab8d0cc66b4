#pragma once
// The one owner of file descriptors, and the system calls that a signal may
// interrupt, retried on EINTR and carried on over partial transfers.

#include <sys/types.h>

#include <cstddef>
#include <memory>
#include <span>
#include <string>
#include <string_view>

namespace platform {

// Owns a file descriptor and closes it when it goes; moved, never copied.
class UniqueFd {
 public:
  UniqueFd() = default;
  // Takes ownership of `fd` (-1: nothing).
  explicit UniqueFd(int fd) : fd_(fd) {}
  ~UniqueFd() { Reset(); }
  UniqueFd(UniqueFd&& other) noexcept : fd_(other.Release()) {}
  UniqueFd& operator=(UniqueFd&& other) noexcept {
    if (this != &other) {
      Reset(other.Release());
    }
    return *this;
  }
  UniqueFd(const UniqueFd&) = delete;
  UniqueFd& operator=(const UniqueFd&) = delete;

  // The descriptor, still owned; -1 when none.
  int Get() const { return fd_; }
  // Whether a descriptor is owned.
  bool IsOpen() const { return fd_ >= 0; }
  // Gives the descriptor up without closing it.
  int Release() {
    int fd = fd_;
    fd_ = -1;
    return fd;
  }
  // Closes the descriptor owned, if any, and takes `fd` instead.
  void Reset(int fd = -1);
  // Closes now and tells whether the close succeeded (a write may only fail
  // there, on some file systems); true when nothing was owned.
  bool Close();

 private:
  int fd_ = -1;
};

// One descriptor held by several owners at once (a directory the scan is in
// while the look-ahead's workers read it): closed when the last one lets go.
// Copies may go to other threads.
class SharedFd {
 public:
  SharedFd() = default;
  // Takes ownership of `fd`; an empty one makes an empty SharedFd.
  explicit SharedFd(UniqueFd fd)
      : owner_(fd.IsOpen() ? std::make_shared<const UniqueFd>(std::move(fd)) : nullptr) {}

  // The descriptor; -1 when none.
  int Get() const { return owner_ ? owner_->Get() : -1; }
  bool IsOpen() const { return owner_ != nullptr; }
  // Lets go of this holder's share (the descriptor closes if it was the last).
  void Reset() { owner_.reset(); }

 private:
  std::shared_ptr<const UniqueFd> owner_;
};

// One read(2) into the buffer; the count read, 0 at the end, -1 on failure.
ssize_t ReadSome(int fd, std::span<char> buffer);
// ReadSome of only what is in the page cache already: fails with EAGAIN
// when nothing is (EOPNOTSUPP where reads cannot be asked not to wait).
ssize_t ReadCachedSome(int fd, std::span<char> buffer);
// Reads until the buffer is full or the end comes; the count read, or -1 on
// a failure (what was read before it is lost).
ssize_t ReadAll(int fd, std::span<char> buffer);
// Reads from the current position to the end into *bytes, replacing them,
// with room for `expected` bytes at first (a size fstat gave, or 0). False
// on a failure, *bytes then holding what was read before it, or once more
// than `limit` bytes arrived.
bool ReadToEnd(int fd, std::string* bytes, std::size_t expected, std::size_t limit);
// Writes every byte, however many write(2) calls it takes; false on a
// failure. Async-signal-safe, so a forked child may call it.
bool WriteAll(int fd, std::string_view bytes);
// One getdents64(2) into the buffer; the bytes of records read, 0 at the
// end, -1 on failure.
long ReadDirectoryEntries(int fd, std::span<char> buffer);
// Waits for a child to end and stores its status; false (errno set) when
// there is no such child.
bool WaitForChild(pid_t child, int* status);

}  // namespace platform
