#pragma once
// The drive map: which host directory each drive letter stands for, and the
// translation of full paths between the two sides.

#include <array>
#include <optional>
#include <string>
#include <string_view>

namespace platform {

class DriveMap {
 public:
  // The map SEEKPAD_DRIVES gives ("C=/home/ann;D=/mnt/usb"), or without it
  // (or with it empty, or with no entry usable) C: the home directory and
  // Z: the root.
  static DriveMap FromEnvironment();
  // A map from the text of SEEKPAD_DRIVES: letter (either case), '=', an
  // absolute host path, ';' between entries; each malformed entry is named
  // in one line on stderr and left out.
  static DriveMap Parse(std::string_view text);

  // The host directory of a drive, without a trailing slash except "/";
  // empty when the letter (upper case) is unmapped.
  const std::string& Root(char letter) const;
  // Whether a letter (either case) is mapped.
  bool IsMapped(char letter) const;
  // Maps an upper-case letter to a host directory, its links and `..`
  // resolved (folded on the text when it does not exist); an empty one
  // unmaps it.
  void Map(char letter, std::string_view hostRoot);
  // The drive current at the start: C: when mapped, else the first mapped
  // letter, else C: all the same.
  char StartDrive() const;

  // The DOS path of an absolute host path, resolved as the roots are,
  // through the drive with the longest matching root; nullopt when it lies
  // under no mapped drive.
  std::optional<std::string> DosPathOf(std::string_view hostPath) const;
  // The host path of a full DOS path that its drive's current directories
  // spell ("C:\Docs" gives "/home/ann/Docs").
  std::string HostPathOf(std::string_view dosPath) const;

 private:
  std::array<std::string, 26> roots_;
};

}  // namespace platform
