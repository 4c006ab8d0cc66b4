// Which raw directory entries are delivered, and with which attributes.

#include "platform/core/disk/entry_filter.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>

#include <algorithm>

#include "platform/core/disk/dos_path.h"
#include "platform/core/disk/file_attributes.h"

namespace platform {

bool IsDeliverableName(std::size_t dosPathLength, std::string_view name) {
  if (name == "." || name == "..") {
    return false;
  }
  // The length test covers the whole path: an 8-byte name below "C:\DOCS" (7 bytes) makes 16 with
  // its separator.
  if (ChildPathLength(dosPathLength, name.size()) > MaxPathLength) {
    return false;
  }
  for (char c : name) {
    // The cast matters where char is signed: bytes from 0x80 up, as in UTF-8 names, would be
    // negative there and be refused as control characters.
    if (static_cast<unsigned char>(c) < 0x20 || c == '\\') {
      return false;
    }
  }
  return DriveLetterOf(name) == 0;
}

namespace {

bool TypeAttributes(int fd, std::string_view name, unsigned char type,
                    const std::vector<std::string>& excluded, unsigned* attributes) {
  const char* path = name.data();
  struct stat status;
  if (type == DT_UNKNOWN) {
    // Links are not followed here, so a link becomes DT_LNK and the switch below judges its target
    // with a second stat.
    if (fstatat(fd, path, &status, AT_SYMLINK_NOFOLLOW) != 0) {
      return false;
    }
    if (S_ISDIR(status.st_mode)) {
      type = DT_DIR;
    } else if (S_ISREG(status.st_mode)) {
      type = DT_REG;
    } else if (S_ISLNK(status.st_mode)) {
      type = DT_LNK;
    } else {
      *attributes = FA_SYSTEM;
      return true;
    }
  }
  switch (type) {
    case DT_DIR:
      // Names are compared exactly, case included, and for directories alone; a link or file of
      // the same name is still delivered.
      if (std::find(excluded.begin(), excluded.end(), name) != excluded.end()) {
        return false;
      }
      *attributes = FA_DIREC;
      return true;
    case DT_REG:
      *attributes = FA_ARCH;
      return true;
    case DT_LNK:
      // A link to a regular file is that file; anything else it leads to,
      // or nothing, makes it a system entry (so no scan follows it).
      if (fstatat(fd, path, &status, 0) == 0 && S_ISREG(status.st_mode)) {
        *attributes = FA_ARCH;
      } else {
        *attributes = FA_SYSTEM;
      }
      return true;
    // FIFOs, sockets and devices are still listed, but FA_SYSTEM keeps the contents search from
    // opening them.
    default:
      *attributes = FA_SYSTEM;
      return true;
  }
}

}  // namespace

bool EntryAttributes(int fd, std::string_view name, unsigned char type,
                     const std::vector<std::string>& excluded, unsigned* attributes) {
  if (!TypeAttributes(fd, name, type, excluded, attributes)) {
    return false;
  }
  // The bit is added to what TypeAttributes stored, so a directory ".git" gives 0x10 | 0x02 =
  // 0x12. The name must not be empty, since front() reads its first byte.
  if (name.front() == '.') {
    *attributes |= FA_HIDDEN;
  }
  return true;
}

}  // namespace platform
