// Opening a candidate without blocking and reading it by blocks.

#include "platform/core/disk/file_reader.h"

#include <fcntl.h>
#include <pthread.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <cerrno>
#include <charconv>
#include <cstring>
#include <mutex>
#include <string>

#include "platform/core/disk/dos_path.h"
#include "platform/core/disk/drives.h"
#include "platform/core/disk/scan_pulse.h"
#include "platform/core/disk/virtual_mounts.h"
#include "platform/core/posix/posix_io.h"

namespace platform {

namespace {

// The process's table of descriptors in /proc (-1 where there is none; -2
// before the first use), opened once. A forked child lets go of its
// parent's and opens its own.
std::atomic<int> descriptorTable = -2;
std::mutex descriptorTableMutex;

thread_local int threadDescriptorTable = -1;

int DescriptorTable() {
  if (threadDescriptorTable >= 0) {
    return threadDescriptorTable;
  }
  int table = descriptorTable.load(std::memory_order_acquire);
  if (table != -2) {
    return table;
  }
  std::lock_guard guard(descriptorTableMutex);
  table = descriptorTable.load(std::memory_order_relaxed);
  if (table == -2) {
    static const bool forkHandled =
        pthread_atfork(nullptr, nullptr, [] {
          if (const int inherited = descriptorTable.exchange(-2); inherited >= 0) {
            close(inherited);
          }
        }) == 0;
    static_cast<void>(forkHandled);
    table = open("/proc/self/fd", O_PATH | O_DIRECTORY | O_CLOEXEC);
    table = std::max(table, -1);
    descriptorTable.store(table, std::memory_order_release);
  }
  return table;
}

// The one buffer under every reader; a second reader open at the same time
// reads straight into its caller's blocks instead.
std::array<char, FileReaderChunkSize> sharedChunk;
const FileReader* chunkOwner = nullptr;

}  // namespace

void UseThreadDescriptorTable(int table) { threadDescriptorTable = table; }

UniqueFd OpenRegularFile(int directoryFd, const char* name, VirtualMounts& mounts,
                         std::int64_t* size, int* error) {
  *error = 0;
  // The file is looked at through a descriptor that opens nothing (O_PATH):
  // opening a FIFO would block or wake its writer, and opening a device may
  // have effects of its own. What a link leads to is known then too.
  UniqueFd path(openat(directoryFd, name, O_PATH | O_CLOEXEC));
  if (!path.IsOpen()) {
    *error = errno;
    return {};
  }
  // Files of virtual file systems are no disk files even when they call
  // themselves regular: some never end (a process's page map runs to
  // hundreds of gigabytes).
  struct stat status;
  if (fstat(path.Get(), &status) != 0 || !S_ISREG(status.st_mode) ||
      mounts.IsVirtualDevice(status.st_dev)) {
    return {};
  }
  // Then that very file is opened for reading, through the process's own
  // table of descriptors, whatever the name leads to by now. O_NONBLOCK
  // changes nothing for a regular file.
  constexpr int ReadFlags = O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC;
  UniqueFd fd;
  if (const int table = DescriptorTable(); table >= 0) {
    std::array<char, 16> number{};
    std::to_chars(number.data(), number.data() + number.size() - 1, path.Get());
    fd.Reset(openat(table, number.data(), ReadFlags));
  } else {
    // Without /proc the name is opened again, never blocking, and must lead
    // to the same file.
    fd.Reset(openat(directoryFd, name, ReadFlags));
    struct stat again;
    if (fd.IsOpen() && (fstat(fd.Get(), &again) != 0 || again.st_dev != status.st_dev ||
                        again.st_ino != status.st_ino)) {
      return {};
    }
  }
  if (!fd.IsOpen()) {
    *error = errno;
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

  std::int64_t size = 0;
  int error = 0;
  UniqueFd fd = OpenRegularFile(directory, path, VirtualMounts::Instance(), &size, &error);
  // Short of descriptors or memory the scan's helper gives back what it
  // holds: a file is never passed over for it.
  if (ScanHelper* helper = TheScanHelper();
      !fd.IsOpen() && LacksRoom(error) && helper != nullptr && helper->GiveBack()) {
    fd = OpenRegularFile(directory, path, VirtualMounts::Instance(), &size, &error);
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

std::span<char> FileReader::Within(std::span<char> buffer) const {
  if (size_ > 0 && static_cast<std::int64_t>(buffer.size()) > size_ - position_) {
    return buffer.first(static_cast<std::size_t>(size_ - position_));
  }
  return buffer;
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
  ScanPulse();
  ssize_t count = ReadSome(fd_.Get(), Within(sharedChunk));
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
    if (size_ > 0 && position_ >= size_) {
      atEnd_ = true;
      return 0;
    }
    ScanPulse();
    ssize_t count = ReadSome(fd_.Get(), Within(buffer));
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
