// Directory entries read with getdents64 into one fixed buffer.

#include "platform/core/disk/directory_listing.h"

#include <cstddef>
#include <cstdint>
#include <cstring>

#include "platform/core/posix/posix_io.h"

namespace platform {

namespace {

// The kernel's record layout of getdents64.
struct LinuxDirent64 {
  std::uint64_t inode;
  std::int64_t offset;
  unsigned short length;
  unsigned char type;
  // The name really runs on past this one declared byte, so records are read through field offsets
  // (length at 16, type at 18, name at 19) and the struct's size is not used.
  char name[1];
};

}  // namespace

// Both listings share the descriptor and so its read position: each has its own copy of the
// buffered entries, but a refill by one moves the other on.
DirectoryListing& DirectoryListing::operator=(const DirectoryListing& other) {
  if (this != &other) {
    fd_ = other.fd_;
    failed_ = other.failed_;
    ended_ = other.ended_;
    position_ = other.position_;
    previous_ = other.previous_;
    length_ = other.length_;
    std::memcpy(buffer_.data(), other.buffer_.data(), length_);
  }
  return *this;
}

// Zero position and length mark the buffer as used up, so the next call of Next() reads from the
// new descriptor.
void DirectoryListing::Reset(int fd) {
  fd_ = fd;
  failed_ = false;
  ended_ = false;
  position_ = 0;
  previous_ = 0;
  length_ = 0;
}

bool DirectoryListing::Next(Entry* entry) {
  if (position_ >= length_) {
    // Once ended, by its end or a failure, the listing stays so until Reset() and the kernel is
    // not asked again.
    if (ended_ || fd_ < 0) {
      return false;
    }
    long count = ReadDirectoryEntries(fd_, buffer_);
    if (count <= 0) {
      ended_ = true;
      failed_ = count < 0;
      return false;
    }
    position_ = 0;
    length_ = static_cast<std::size_t>(count);
  }
  // Taken after any refill, so Unread() returns to a record in the current buffer: one at 24 of
  // length 32 moves the position to 56, and Unread() puts it back to 24.
  previous_ = position_;
  const char* record = buffer_.data() + position_;
  unsigned short recordLength;
  std::memcpy(&recordLength, record + offsetof(LinuxDirent64, length), sizeof recordLength);
  // A zero length would never advance the position, and the same record would be delivered
  // forever.
  if (recordLength == 0) {
    ended_ = true;
    failed_ = true;
    return false;
  }
  position_ += recordLength;
  // The kernel ends every name with a NUL inside its record.
  const char* name = record + offsetof(LinuxDirent64, name);
  entry->name = std::string_view(name, std::strlen(name));
  entry->type = static_cast<unsigned char>(record[offsetof(LinuxDirent64, type)]);
  return true;
}

}  // namespace platform
