// Reading the mount points of virtual file systems from mountinfo.

#include "platform/core/disk/virtual_mounts.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <limits>

#include "platform/core/posix/posix_io.h"

namespace platform {

namespace {

// statfs cannot tell devtmpfs from tmpfs, so the types come from mountinfo.
constexpr std::array<std::string_view, 17> VirtualTypes = {
    "proc",     "sysfs",   "devtmpfs",    "devpts", "cgroup", "cgroup2",
    "debugfs",  "tracefs", "securityfs",  "pstore", "bpf",    "configfs",
    "efivarfs", "fusectl", "binfmt_misc", "mqueue", "autofs"};

// A mount table is a few kilobytes: room for that much is made at once, and
// the table is read whole, however long.
constexpr std::size_t MountInfoSize = 16384;
constexpr std::size_t MaxMountInfoSize = std::numeric_limits<std::size_t>::max();

// The next blank-separated field of a line.
std::string_view NextField(std::string_view* line) {
  std::size_t start = line->find_first_not_of(' ');
  if (start == std::string_view::npos) {
    *line = {};
    return {};
  }
  std::size_t end = line->find(' ', start);
  if (end == std::string_view::npos) {
    end = line->size();
  }
  std::string_view field = line->substr(start, end - start);
  *line = line->substr(end);
  return field;
}

// Mount points are written with octal escapes for blanks, tabs, newlines and backslashes.
std::string Unescape(std::string_view text) {
  std::string result;
  result.reserve(text.size());
  auto isOctal = [](char c) { return c >= '0' && c <= '7'; };
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '\\' && i + 3 < text.size() && isOctal(text[i + 1]) && isOctal(text[i + 2]) &&
        isOctal(text[i + 3])) {
      result.push_back(static_cast<char>((text[i + 1] - '0') * 64 + (text[i + 2] - '0') * 8 +
                                         (text[i + 3] - '0')));
      i += 3;
      continue;
    }
    result.push_back(text[i]);
  }
  return result;
}

// The process's mount table kept open for polling, apart from the tables
// themselves so that a snapshot copies none of it; not open when it could
// not be opened, and every refresh then reads the table again.
struct MountWatch {
  UniqueFd fd;
  pid_t owner = 0;  // The process that opened it.
};
MountWatch& Watch() {
  static auto* watch = new MountWatch;
  return *watch;
}

}  // namespace

VirtualMounts& VirtualMounts::Instance() {
  static VirtualMounts mounts;
  if (!mounts.loaded_) {
    mounts.Reload();
  }
  return mounts;
}

bool VirtualMounts::IsVirtualType(std::string_view type) {
  return std::find(VirtualTypes.begin(), VirtualTypes.end(), type) != VirtualTypes.end();
}

void VirtualMounts::Refresh() {
  // A forked child watches for itself: the parent's watch shares its marks
  // with the parent and may show another mount namespace.
  MountWatch& watched = Watch();
  if (watched.fd.IsOpen() && watched.owner != getpid()) {
    watched.fd.Reset();
  }
  if (!loaded_ || !watched.fd.IsOpen()) {
    Reload();
    return;
  }
  pollfd watch{watched.fd.Get(), POLLPRI, 0};
  int ready;
  do {
    ready = poll(&watch, 1, 0);
  } while (ready < 0 && errno == EINTR);
  if (ready != 0 && (ready < 0 || (watch.revents & (POLLPRI | POLLERR)) != 0)) {
    Reload();
  }
}

void VirtualMounts::Reload() {
  loaded_ = true;
  // Opened once and read afresh each time through a descriptor of its own,
  // so the watch's position and marks stay its own.
  if (MountWatch& watched = Watch(); !watched.fd.IsOpen()) {
    watched.fd.Reset(open("/proc/self/mountinfo", O_RDONLY | O_CLOEXEC));
    watched.owner = getpid();
  }
  std::string text;
  UniqueFd fd(open("/proc/self/mountinfo", O_RDONLY | O_CLOEXEC));
  // A read that fails midway leaves the mounts read before it, better than none.
  if (fd.IsOpen()) {
    ReadToEnd(fd.Get(), &text, MountInfoSize, MaxMountInfoSize);
  }
  Parse(text);
}

void VirtualMounts::Parse(std::string_view mountinfo) {
  loaded_ = true;
  devices_.clear();
  mountPoints_.clear();
  while (!mountinfo.empty()) {
    std::size_t end = mountinfo.find('\n');
    std::string_view line = mountinfo.substr(0, end);
    mountinfo = end == std::string_view::npos ? std::string_view() : mountinfo.substr(end + 1);

    // id parent major:minor root mount-point options [optional...] - type source options
    std::string_view rest = line;
    NextField(&rest);
    NextField(&rest);
    std::string_view deviceText = NextField(&rest);
    NextField(&rest);
    std::string_view mountPointText = NextField(&rest);
    std::size_t separator = rest.find(" - ");
    if (separator == std::string_view::npos || mountPointText.empty()) {
      continue;
    }
    rest = rest.substr(separator + 3);
    std::string_view type = NextField(&rest);
    if (!IsVirtualType(type)) {
      continue;
    }

    unsigned major = 0;
    unsigned minor = 0;
    std::size_t colon = deviceText.find(':');
    if (colon != std::string_view::npos) {
      for (char c : deviceText.substr(0, colon)) {
        major = major * 10 + static_cast<unsigned>(c - '0');
      }
      for (char c : deviceText.substr(colon + 1)) {
        minor = minor * 10 + static_cast<unsigned>(c - '0');
      }
      devices_.push_back(makedev(major, minor));
    }

    std::string mountPoint = Unescape(mountPointText);
    std::size_t slash = mountPoint.rfind('/');
    if (slash == std::string::npos || mountPoint.size() == 1) {
      continue;
    }
    std::string parent = slash == 0 ? std::string("/") : mountPoint.substr(0, slash);
    // The parent is identified by device and inode, so the drive map's roots
    // and symbolic links on the way do not matter.
    struct stat parentStatus;
    if (stat(parent.c_str(), &parentStatus) != 0) {
      continue;
    }
    mountPoints_.push_back(
        {parentStatus.st_dev, parentStatus.st_ino, mountPoint.substr(slash + 1)});
  }
}

bool VirtualMounts::IsVirtualDevice(dev_t device) {
  return std::find(devices_.begin(), devices_.end(), device) != devices_.end();
}

bool VirtualMounts::IsVirtualDirectory(int fd, dev_t* device, ino_t* inode) {
  struct stat status;
  if (fstat(fd, &status) != 0) {
    return true;
  }
  if (device != nullptr) {
    *device = status.st_dev;
  }
  if (inode != nullptr) {
    *inode = status.st_ino;
  }
  return IsVirtualDevice(status.st_dev);
}

void VirtualMounts::MountPointsIn(dev_t device, ino_t inode, std::vector<std::string>* names) {
  for (const MountPoint& mountPoint : mountPoints_) {
    if (mountPoint.parentDevice == device && mountPoint.parentInode == inode) {
      names->push_back(mountPoint.name);
    }
  }
}

}  // namespace platform
