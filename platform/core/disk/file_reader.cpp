// Opening a candidate without blocking and reading it by blocks.

#include "platform/core/disk/file_reader.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstring>
#include <string>

#include "platform/core/disk/dos_path.h"
#include "platform/core/disk/drives.h"
#include "platform/core/disk/virtual_mounts.h"
#include "platform/core/posix/posix_io.h"

namespace platform {

namespace {

// The one buffer under every reader; a second reader open at the same time
// reads straight into its caller's blocks instead.
std::array<char, FileReaderChunkSize> sharedChunk;
const FileReader* chunkOwner = nullptr;

}  // namespace

UniqueFd OpenRegularFile(int directoryFd, const char* name, bool listedRegular,
                         VirtualMounts& mounts, std::int64_t* size, int* error) {
  *error = 0;
  // The type is checked before opening: opening a FIFO would block or wake
  // its writer, and opening a device may have effects of its own.
  struct stat status;
  if (!listedRegular && (fstatat(directoryFd, name, &status, 0) != 0 || !S_ISREG(status.st_mode))) {
    return {};
  }
  // O_NONBLOCK stays set: it changes nothing for a regular file, and keeps
  // even a file swapped for a FIFO since it was looked at from blocking.
  UniqueFd fd(openat(directoryFd, name, O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
  if (!fd.IsOpen()) {
    *error = errno;
    return {};
  }
  // What a link leads to is only known now. Files of virtual file systems
  // are no disk files even when they call themselves regular: some never
  // end (a process's page map runs to hundreds of gigabytes).
  if (fstat(fd.Get(), &status) != 0 || !S_ISREG(status.st_mode) ||
      mounts.IsVirtualDevice(status.st_dev)) {
    return {};
  }
  *size = status.st_size;
  return fd;
}

FileReader::~FileReader() { Close(); }

bool FileReader::Open(std::string_view name) {
  Close();
  failed_ = false;
  atEnd_ = false;

  int directory = -1;
  // A bare name (the scan's case) is copied into a buffer of its own, never
  // to the heap: no allocation per file.
  std::array<char, MaxPathLength + 1> bareName;
  std::string hostPath;
  const char* path = nullptr;
  if (IsBareName(name)) {
    if (name.size() >= bareName.size()) {
      return false;
    }
    directory = CurrentDirectoryDescriptor();
    if (directory < 0) {
      return false;
    }
    name.copy(bareName.data(), name.size());
    bareName[name.size()] = '\0';
    path = bareName.data();
  } else {
    std::optional<std::string> host = HostPath(name);
    if (!host) {
      return false;
    }
    hostPath = std::move(*host);
    path = hostPath.c_str();
    directory = AT_FDCWD;
  }

  // The scan's candidate was typed a regular file by the listing that has
  // just delivered it.
  const ScanCursor& cursor = TheScanCursor();
  const bool listedRegular =
      directory != AT_FDCWD && cursor.type == DT_REG && cursor.At(CurrentDirectoryId(), name);
  std::int64_t size = 0;
  int error = 0;
  UniqueFd fd =
      OpenRegularFile(directory, path, listedRegular, VirtualMounts::Instance(), &size, &error);
  // Short of descriptors or memory the scan's helper gives back what it
  // holds: a file is never passed over for it.
  if (ScanHelper* helper = TheScanHelper();
      !fd.IsOpen() && LacksRoom(error) && helper != nullptr && helper->GiveBack()) {
    fd = OpenRegularFile(directory, path, listedRegular, VirtualMounts::Instance(), &size, &error);
  }
  if (!fd.IsOpen()) {
    return false;
  }
  fd_ = std::move(fd);
  size_ = size;
  position_ = 0;
  bufferStart_ = 0;
  bufferEnd_ = 0;
  if (chunkOwner == nullptr) {
    chunkOwner = this;
  }
  return true;
}

bool FileReader::Fill() {
  if (!fd_.IsOpen() || failed_ || atEnd_) {
    return false;
  }
  // A file that reports a size is at its end once that many bytes are read,
  // which spares the read that would return nothing. A file that reported 0
  // may have grown since, so it is read until a read returns nothing.
  if (size_ > 0 && position_ >= size_) {
    atEnd_ = true;
    return false;
  }
  ssize_t count = ReadSome(fd_.Get(), sharedChunk);
  if (count < 0) {
    failed_ = true;
    return false;
  }
  if (count == 0) {
    atEnd_ = true;
    return false;
  }
  bufferStart_ = 0;
  bufferEnd_ = static_cast<std::size_t>(count);
  position_ += count;
  return true;
}

bool FileReader::AtEnd() {
  if (!fd_.IsOpen() || failed_) {
    return true;
  }
  if (chunkOwner != this) {
    if (atEnd_) {
      return true;
    }
    if (size_ > 0 && position_ >= size_) {
      atEnd_ = true;
    }
    return atEnd_;
  }
  if (bufferStart_ < bufferEnd_) {
    return false;
  }
  return !Fill();
}

std::size_t FileReader::Read(std::span<char> buffer) {
  if (!fd_.IsOpen() || failed_ || buffer.empty()) {
    return 0;
  }
  if (chunkOwner != this) {
    ssize_t count = ReadSome(fd_.Get(), buffer);
    if (count < 0) {
      failed_ = true;
      return 0;
    }
    if (count == 0) {
      atEnd_ = true;
    }
    position_ += count;
    return static_cast<std::size_t>(count);
  }
  if (bufferStart_ == bufferEnd_ && !Fill()) {
    return 0;
  }
  std::size_t count = std::min(buffer.size(), bufferEnd_ - bufferStart_);
  std::memcpy(buffer.data(), sharedChunk.data() + bufferStart_, count);
  bufferStart_ += count;
  return count;
}

void FileReader::Close() {
  fd_.Reset();
  if (chunkOwner == this) {
    chunkOwner = nullptr;
  }
  bufferStart_ = 0;
  bufferEnd_ = 0;
}

}  // namespace platform
