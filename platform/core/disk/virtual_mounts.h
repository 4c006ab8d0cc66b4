#pragma once
// The mount points of virtual file systems (proc, sysfs, ...), read from
// /proc/self/mountinfo: they are not disks, so searches leave them out.

#include <sys/types.h>

#include <string>
#include <string_view>
#include <vector>

namespace platform {

class VirtualMounts {
 public:
  // The table of the process, read on first use.
  static VirtualMounts& Instance();

  // Reads /proc/self/mountinfo again (the mounts may have changed).
  void Reload();
  // Reads it again only when a mount changed since the process's table was
  // last read (the kernel marks the open table then: one poll). For the
  // process's own table; a copy taken as a snapshot is never refreshed.
  void Refresh();
  // Whether a directory with this device number lies on a virtual file system.
  bool IsVirtualDevice(dev_t device);
  // Whether the directory open as `fd` lies on a virtual file system, or
  // cannot be looked at; its device and inode go to *device and *inode.
  bool IsVirtualDirectory(int fd, dev_t* device = nullptr, ino_t* inode = nullptr);
  // Appends the names of the virtual mount points that lie directly in the
  // directory with this device and inode number.
  void MountPointsIn(dev_t device, ino_t inode, std::vector<std::string>* names);
  // Whether a file-system type is virtual (for the parser and its tests).
  static bool IsVirtualType(std::string_view type);
  // Reads a mountinfo text into the table (the parser, apart for tests).
  void Parse(std::string_view mountinfo);

 private:
  struct MountPoint {
    dev_t parentDevice = 0;
    ino_t parentInode = 0;
    std::string name;
  };

  bool loaded_ = false;
  std::vector<dev_t> devices_;
  std::vector<MountPoint> mountPoints_;
};

}  // namespace platform
