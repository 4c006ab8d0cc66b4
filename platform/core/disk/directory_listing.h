#pragma once
// Raw reading of a directory's entries with getdents64 into a fixed buffer:
// no allocation per entry and no stat, the entry's type as the file system gives it.

#include <array>
#include <cstddef>
#include <string_view>

namespace platform {

class DirectoryListing {
 public:
  // One raw entry; the name stays valid until the next call of Next().
  struct Entry {
    std::string_view name;
    unsigned char type = 0;  // DT_* of <dirent.h>
  };

  // Reads the descriptor from its current position; the descriptor is not owned.
  explicit DirectoryListing(int fd = -1) : fd_(fd) {}
  // A copy goes on from where this one is, on the same descriptor; only the
  // part of the buffer read from the kernel is copied.
  DirectoryListing(const DirectoryListing& other) { *this = other; }
  DirectoryListing& operator=(const DirectoryListing& other);
  // Starts over on another descriptor (or the same one, rewound by the caller).
  void Reset(int fd);
  // The next entry, or false at the end of the listing or on a failure.
  bool Next(Entry* entry);
  // Gives back the entry Next() has just delivered: the next call delivers
  // it again.
  void Unread() { position_ = previous_; }
  // Whether the listing ended on a failure rather than at its end.
  bool Failed() const { return failed_; }

 private:
  int fd_;
  bool failed_ = false;
  bool ended_ = false;
  std::size_t position_ = 0;
  std::size_t previous_ = 0;
  std::size_t length_ = 0;
  // Filled by the kernel before it is read; not cleared, so that a listing
  // made and never used costs no memory.
  alignas(8) std::array<char, 32768> buffer_;
};

}  // namespace platform
