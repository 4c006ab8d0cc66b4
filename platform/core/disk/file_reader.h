#pragma once
// Reading a file by blocks, relative to the current directory. Opening never
// blocks and never opens a FIFO; a file that reported a size at opening is
// read up to that size; one reused buffer underneath, no heap per file.

#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>

#include "platform/core/posix/posix_io.h"

namespace platform {

// The bytes the reader takes from a file at once.
inline constexpr std::size_t FileReaderChunkSize = 65536;

class VirtualMounts;

// Opens `name` below the directory `directoryFd` (AT_FDCWD: a path) for
// reading the way every reader of a candidate must: only a regular file,
// never a FIFO or device (opening one would block, wake its writer or act),
// not even one put in its place meanwhile, and nothing on a virtual file
// system. Its size at opening into *size. Empty on failure, with *error the
// errno of a failed opening (then another try may succeed) or 0 when the
// name is no regular file.
UniqueFd OpenRegularFile(int directoryFd, const char* name, VirtualMounts& mounts,
                         std::int64_t* size, int* error);
// For a thread with a table of descriptors of its own: the directory of its
// table under /proc, through which OpenRegularFile reopens what it looked at.
void UseThreadDescriptorTable(int table);

class FileReader {
 public:
  FileReader() = default;
  ~FileReader();
  FileReader(const FileReader&) = delete;
  FileReader& operator=(const FileReader&) = delete;

  // Opens an existing regular file by bare name or path; false on failure.
  bool Open(std::string_view name);
  // Whether the read position is at the end of the file (or a read failed).
  bool AtEnd();
  // Reads up to buffer.size() bytes; returns the count, 0 at the end or on failure.
  std::size_t Read(std::span<char> buffer);
  // Whether a read failed.
  bool Failed() const { return failed_; }
  void Close();

 private:
  // Refills the shared buffer; false at the end or on a failure.
  bool Fill();
  // The part of a buffer a read may fill: never past the size the file had
  // at opening, so that a file growing meanwhile reads the same for the
  // scan and the look-ahead's workers.
  std::span<char> Within(std::span<char> buffer) const;

  UniqueFd fd_;
  bool failed_ = false;
  bool atEnd_ = false;
  std::size_t bufferStart_ = 0;
  std::size_t bufferEnd_ = 0;
  std::int64_t size_ = 0;      // As fstat gave it at opening.
  std::int64_t position_ = 0;  // Bytes taken from the file so far.
};

}  // namespace platform
