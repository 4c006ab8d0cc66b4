// Bounded reads of profile files and their atomic or in-place replacement.

#include "platform/core/profile/profile_storage.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <memory>
#include <string>

#include "platform/core/disk/directory_listing.h"
#include "platform/core/posix/posix_io.h"

namespace platform {
namespace {

FileIdentity IdentityFromStat(const struct stat& status) {
  FileIdentity identity;
  identity.exists = true;
  identity.device = status.st_dev;
  identity.inode = status.st_ino;
  identity.size = status.st_size;
  identity.modified = status.st_mtim;
  identity.changed = status.st_ctim;
  return identity;
}

std::string DirectoryOf(const std::string& path) {
  std::size_t slash = path.rfind('/');
  if (slash == std::string::npos) {
    return ".";
  }
  if (slash == 0) {
    return "/";
  }
  return path.substr(0, slash);
}

std::string BaseNameOf(const std::string& path) {
  std::size_t slash = path.rfind('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

// The file a chain of symbolic links ends at (which may not exist yet), so a
// replacement goes to the target and the link stays a link.
std::string FinalTarget(std::string path) {
  for (int depth = 0; depth < 40; ++depth) {
    struct stat status {};
    if (lstat(path.c_str(), &status) != 0 || !S_ISLNK(status.st_mode)) {
      return path;
    }
    std::string target(PATH_MAX, '\0');
    ssize_t length = readlink(path.c_str(), target.data(), target.size());
    if (length <= 0 || static_cast<std::size_t>(length) >= target.size()) {
      return path;
    }
    target.resize(static_cast<std::size_t>(length));
    path = target.front() == '/' ? target : DirectoryOf(path) + "/" + target;
  }
  return path;
}

// Removes the temporary files that earlier writers of `target` left behind
// when they were killed mid-write: ".NAME.PID.N.tmp" whose process is gone.
// Another running copy's file is left alone.
void RemoveAbandonedTemporaryFiles(const std::string& target) {
  const std::string prefix = "." + BaseNameOf(target) + ".";
  UniqueFd directory(open(DirectoryOf(target).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (!directory.IsOpen()) {
    return;
  }
  auto listing = std::make_unique<DirectoryListing>(directory.Get());
  DirectoryListing::Entry entry;
  while (listing->Next(&entry)) {
    std::string_view name = entry.name;
    if (name.size() <= prefix.size() + 4 || name.substr(0, prefix.size()) != prefix ||
        name.substr(name.size() - 4) != ".tmp") {
      continue;
    }
    std::string_view rest = name.substr(prefix.size());
    std::size_t digits = 0;
    long pid = 0;
    while (digits < rest.size() && rest[digits] >= '0' && rest[digits] <= '9' &&
           pid < INT_MAX / 10) {
      pid = pid * 10 + (rest[digits++] - '0');
    }
    if (digits == 0 || digits >= rest.size() || rest[digits] != '.') {
      continue;
    }
    if (pid == getpid() || pid <= 0) {
      continue;
    }
    // The listing's names end with a NUL in its buffer.
    if (kill(static_cast<pid_t>(pid), 0) != 0 && errno == ESRCH) {
      unlinkat(directory.Get(), name.data(), 0);
    }
  }
}

// A new, exclusively created file beside `target`; the caller removes it.
UniqueFd MakeTemporaryFile(const std::string& target, std::string* temporaryPath) {
  static unsigned counter = 0;
  std::string stem =
      DirectoryOf(target) + "/." + BaseNameOf(target) + "." + std::to_string(getpid()) + ".";
  for (int attempt = 0; attempt < 100; ++attempt) {
    *temporaryPath = stem + std::to_string(counter++) + ".tmp";
    // Mode 0666 lets the umask decide for a new file, as for any other.
    UniqueFd fd(
        open(temporaryPath->c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0666));
    if (fd.IsOpen()) {
      return fd;
    }
    if (errno != EEXIST) {
      break;
    }
  }
  temporaryPath->clear();
  return UniqueFd();
}

void SyncDirectory(const std::string& path) {
  UniqueFd directory(open(DirectoryOf(path).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (directory.IsOpen()) {
    fsync(directory.Get());
  }
}

// Writes every byte from `offset` on.
bool WriteAt(int fd, off_t offset, std::string_view bytes) {
  return lseek(fd, offset, SEEK_SET) == offset && WriteAll(fd, bytes);
}

// Makes sure the file system holds room for `size` bytes of the file before
// any of its bytes change; the file keeps its size where the system can
// reserve so, else it is lengthened with zeros past its old end.
bool ReserveRoom(int fd, off_t oldSize, off_t size) {
  if (size <= oldSize) {
    return true;
  }
  if (fallocate(fd, FALLOC_FL_KEEP_SIZE, 0, size) == 0) {
    return true;
  }
  if (errno != EOPNOTSUPP && errno != ENOSYS) {
    return false;
  }
  if (posix_fallocate(fd, 0, size) == 0) {
    return true;
  }
  // Whatever was added goes again; the old bytes were not touched.
  while (ftruncate(fd, oldSize) != 0 && errno == EINTR) {
  }
  return false;
}

// Rewrites a file in place, where it cannot be replaced: the room for the new
// contents is reserved first and the old bytes are read, so that a full disk
// leaves the old file whole; then only the bytes from the first that differs
// are written, the one moment at which a kill leaves a mix.
bool RewriteInPlace(const std::string& target, std::string_view bytes) {
  UniqueFd file(open(target.c_str(), O_RDWR | O_CLOEXEC | O_NOCTTY | O_NONBLOCK));
  struct stat status {};
  if (!file.IsOpen() || fstat(file.Get(), &status) != 0 || !S_ISREG(status.st_mode)) {
    return false;
  }
  const off_t oldSize = status.st_size;
  const off_t newSize = static_cast<off_t>(bytes.size());
  if (static_cast<std::size_t>(oldSize) > MaxProfileSize) {
    return false;
  }
  std::string old(static_cast<std::size_t>(oldSize), '\0');
  if (ReadAll(file.Get(), old) != oldSize) {
    return false;
  }
  if (!ReserveRoom(file.Get(), oldSize, newSize)) {
    return false;
  }

  const std::size_t shared = std::min(old.size(), bytes.size());
  std::size_t start = 0;
  while (start < shared && old[start] == bytes[start]) {
    ++start;
  }
  std::size_t end = bytes.size();
  if (old.size() == bytes.size()) {
    while (end > start && old[end - 1] == bytes[end - 1]) {
      --end;
    }
  }
  bool written = WriteAt(file.Get(), static_cast<off_t>(start), bytes.substr(start, end - start));
  if (written && newSize < oldSize) {
    written = ftruncate(file.Get(), newSize) == 0;
  }
  if (!written) {
    // A write that failed in spite of the reservation (an I/O error, a file
    // system that copies on write): the old bytes go back where they can.
    WriteAt(file.Get(), static_cast<off_t>(start), std::string_view(old).substr(start));
    while (ftruncate(file.Get(), oldSize) != 0 && errno == EINTR) {
    }
    return false;
  }
  return fsync(file.Get()) == 0 && file.Close();
}

}  // namespace

bool FileIdentity::operator==(const FileIdentity& other) const {
  if (exists != other.exists) {
    return false;
  }
  if (!exists) {
    return true;
  }
  return device == other.device && inode == other.inode && size == other.size &&
         modified.tv_sec == other.modified.tv_sec && modified.tv_nsec == other.modified.tv_nsec &&
         changed.tv_sec == other.changed.tv_sec && changed.tv_nsec == other.changed.tv_nsec;
}

FileIdentity IdentityOf(const std::string& path) {
  struct stat status {};
  if (stat(path.c_str(), &status) != 0) {
    return FileIdentity{};
  }
  return IdentityFromStat(status);
}

ProfileBytes ReadProfileBytes(const std::string& path) {
  ProfileBytes result;
  // Non-blocking, so that a FIFO under the name cannot stall the program.
  UniqueFd file(open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK));
  if (!file.IsOpen()) {
    result.status = (errno == ENOENT) ? ReadStatus::Missing : ReadStatus::Unreadable;
    return result;
  }
  result.status = ReadStatus::Unreadable;
  struct stat status {};
  if (fstat(file.Get(), &status) != 0 || !S_ISREG(status.st_mode)) {
    return result;
  }
  result.identity = IdentityFromStat(status);
  if (static_cast<std::size_t>(status.st_size) > MaxProfileSize) {
    return result;
  }

  // A file that grows while it is read is read on, up to the limit.
  std::string bytes;
  if (!ReadToEnd(file.Get(), &bytes, static_cast<std::size_t>(status.st_size), MaxProfileSize)) {
    return result;
  }
  result.status = ReadStatus::Read;
  result.bytes = std::move(bytes);
  return result;
}

bool ReplaceFileContents(const std::string& path, std::string_view bytes) {
  std::string target = FinalTarget(path);
  struct stat old {};
  bool existed = stat(target.c_str(), &old) == 0;
  if (existed && !S_ISREG(old.st_mode)) {
    return false;
  }

  RemoveAbandonedTemporaryFiles(target);
  std::string temporaryPath;
  UniqueFd temporary = MakeTemporaryFile(target, &temporaryPath);
  if (!temporary.IsOpen()) {
    return existed && RewriteInPlace(target, bytes);
  }

  bool written = WriteAll(temporary.Get(), bytes);
  if (written && existed) {
    written = fchmod(temporary.Get(), old.st_mode & 07777) == 0;
    struct stat made {};
    if (written && fstat(temporary.Get(), &made) == 0 &&
        (made.st_uid != old.st_uid || made.st_gid != old.st_gid)) {
      // Only a privileged writer can hand the file back to its owner; the
      // mode is set again because a change of owner may clear set-id bits.
      if (fchown(temporary.Get(), old.st_uid, old.st_gid) == 0) {
        fchmod(temporary.Get(), old.st_mode & 07777);
      }
    }
  }
  written = written && fsync(temporary.Get()) == 0;
  written = temporary.Close() && written;
  if (written && rename(temporaryPath.c_str(), target.c_str()) == 0) {
    SyncDirectory(target);
    return true;
  }
  // A file mounted over by a bind mount cannot be renamed over, only rewritten.
  bool busy = written && errno == EBUSY;
  unlink(temporaryPath.c_str());
  return busy && RewriteInPlace(target, bytes);
}

bool CreateFileExclusively(const std::string& path, std::string_view bytes) {
  std::string temporaryPath;
  UniqueFd temporary = MakeTemporaryFile(path, &temporaryPath);
  if (!temporary.IsOpen()) {
    return false;
  }
  bool written = WriteAll(temporary.Get(), bytes) && fsync(temporary.Get()) == 0;
  written = temporary.Close() && written;
  bool created = false;
  if (written) {
    // link() never replaces an existing file, unlike rename().
    if (link(temporaryPath.c_str(), path.c_str()) == 0) {
      created = true;
    } else if (errno != EEXIST) {
      struct stat existing {};
      if (lstat(path.c_str(), &existing) != 0 && errno == ENOENT) {
        created = rename(temporaryPath.c_str(), path.c_str()) == 0;
      }
    }
  }
  unlink(temporaryPath.c_str());
  if (created) {
    SyncDirectory(path);
  }
  return created;
}

}  // namespace platform
