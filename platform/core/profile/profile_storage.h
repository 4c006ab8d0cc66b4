#pragma once
// Reading and replacing profile files on disk: bounded reads that never
// block, and writes that leave either the old file or the new one.

#include <sys/stat.h>

#include <cstddef>
#include <string>
#include <string_view>

namespace platform {

// Files larger than this are treated as unreadable and are never written.
inline constexpr std::size_t MaxProfileSize = 64 * 1024 * 1024;

// What tells one state of a file on disk from another.
struct FileIdentity {
  bool exists = false;
  dev_t device = 0;
  ino_t inode = 0;
  off_t size = 0;
  timespec modified{};
  timespec changed{};
  bool operator==(const FileIdentity& other) const;
};

// The identity of the file a path names (through symbolic links).
FileIdentity IdentityOf(const std::string& path);

// How reading a profile file went.
enum class ReadStatus { Missing, Read, Unreadable };

// The bytes of a profile file and the identity of what was read.
struct ProfileBytes {
  ReadStatus status = ReadStatus::Missing;
  std::string bytes;
  FileIdentity identity;
};

// Reads a whole regular file of at most MaxProfileSize bytes; anything else
// (a directory, a FIFO, a larger file, a read error) is Unreadable.
ProfileBytes ReadProfileBytes(const std::string& path);

// Replaces the contents of the file a path names (the real target of a
// symbolic link): a temporary file beside it, fsync, rename, the mode kept;
// in place when no temporary file can be made. False when nothing was written.
bool ReplaceFileContents(const std::string& path, std::string_view bytes);

// Creates a file with these contents unless one exists already; never leaves
// a partial file under the name. False when it could not be created.
bool CreateFileExclusively(const std::string& path, std::string_view bytes);

}  // namespace platform
