#include "platform/core/drives.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>

#include "platform/core/directory_listing.h"
#include "platform/core/dos_path.h"
#include "platform/core/home_directory.h"
#include "platform/core/virtual_mounts.h"

namespace platform {

namespace {

constexpr int DirectoryFlags = O_RDONLY | O_DIRECTORY | O_CLOEXEC;

// One level of a drive's current directory: its descriptor and the length of
// the DOS path up to it ("C:\" is 3 long).
struct Level {
  int fd = -1;
  std::size_t dosLength = 0;
  std::uint64_t id = 0;  // Unique to this opening of the directory.
  // Whether the descriptor may be lent to a listing: opened by the scan's
  // descent, found searchable, its identity known, and not read yet.
  bool lendable = false;
  // Whether a listing reads it now; such a listing closes it when it gives
  // it back and finds the level gone.
  bool lent = false;
  dev_t device = 0;
  ino_t inode = 0;
};

struct Drive {
  std::string root;           // Host directory; empty when unmapped.
  std::vector<Level> levels;  // levels[0] is the root; empty until first used.
  std::string dosPath;        // "C:\" or "C:\Docs\Letters", the host's case.
};

struct DriveTable {
  bool loaded = false;
  std::uint64_t lastLevelId = 0;
  char current = 'C';
  std::array<Drive, 26> drives;
};

DriveTable& Table();

Drive& DriveOf(char letter) { return Table().drives[static_cast<std::size_t>(letter - 'A')]; }

// The drive a DOS path names, or the current one; `rest` is the path after any "X:".
char SplitDrive(std::string_view path, std::string_view* rest) {
  const char letter = DriveLetterOf(path);
  *rest = path;
  if (letter == 0) return Table().current;
  rest->remove_prefix(2);
  return letter;
}

void CloseLevel(const Level& level) {
  if (!level.lent) close(level.fd);
}

void CloseLevels(Drive& drive) {
  for (const Level& level : drive.levels) CloseLevel(level);
  drive.levels.clear();
}

// Host roots are kept without trailing slashes, except "/" itself.
std::string NormalizeRoot(std::string_view root) {
  std::string result(root);
  while (result.size() > 1 && result.back() == '/') result.pop_back();
  return result;
}

void SetRoot(char letter, std::string_view root) {
  Drive& drive = DriveOf(letter);
  CloseLevels(drive);
  drive.root = root.empty() ? std::string() : NormalizeRoot(root);
  drive.dosPath = std::string(1, letter) + ":\\";
}

void LoadTable(DriveTable& table) {
  for (std::size_t i = 0; i < table.drives.size(); ++i) {
    CloseLevels(table.drives[i]);
    table.drives[i].root.clear();
    table.drives[i].dosPath = std::string(1, static_cast<char>('A' + i)) + ":\\";
  }
  table.loaded = true;
  const char* map = std::getenv("SEEKPAD_DRIVES");
  if (map != nullptr && *map != '\0') {
    std::string_view rest(map);
    while (!rest.empty()) {
      std::size_t end = rest.find(';');
      std::string_view entry = rest.substr(0, end);
      rest = end == std::string_view::npos ? std::string_view() : rest.substr(end + 1);
      // Letter, '=', absolute host path; anything else is ignored.
      if (entry.size() < 3 || entry[1] != '=' || entry[2] != '/') continue;
      char letter = AsciiUpper(entry[0]);
      if (letter < 'A' || letter > 'Z') continue;
      SetRoot(letter, entry.substr(2));
    }
  } else {
    SetRoot('C', HomeDirectory());
    SetRoot('Z', "/");
  }
  table.current = 'C';
  if (table.drives[2].root.empty()) {
    for (std::size_t i = 0; i < table.drives.size(); ++i) {
      if (!table.drives[i].root.empty()) {
        table.current = static_cast<char>('A' + i);
        break;
      }
    }
  }
}

DriveTable& Table() {
  static DriveTable table;
  if (!table.loaded) LoadTable(table);
  return table;
}

std::uint64_t NewLevelId() { return ++Table().lastLevelId; }

// Whether a directory descriptor lies on a virtual file system (not a disk);
// its device and inode go to *level, when given.
bool IsVirtualDirectory(int fd, Level* level = nullptr) {
  struct stat status;
  if (fstat(fd, &status) != 0) return true;
  if (level != nullptr) {
    level->device = status.st_dev;
    level->inode = status.st_ino;
  }
  return VirtualMounts::Instance().IsVirtualDevice(status.st_dev);
}

// Opens a drive's root on first use; false when the drive cannot be selected.
bool EnsureOpen(char letter) {
  Drive& drive = DriveOf(letter);
  if (drive.root.empty()) return false;
  if (!drive.levels.empty()) return true;
  int fd = open(drive.root.c_str(), DirectoryFlags);
  if (fd < 0) return false;
  if (IsVirtualDirectory(fd)) {
    close(fd);
    return false;
  }
  drive.levels.push_back({.fd = fd, .dosLength = 3, .id = NewLevelId()});
  drive.dosPath.resize(3);
  return true;
}

std::size_t ChildLength(std::size_t parentLength, std::size_t nameLength) {
  return parentLength + (parentLength == 3 ? 0 : 1) + nameLength;
}

// Opens a name in a directory, case-insensitively: the exact name first, then
// the matching names in byte order. The name found goes to *found.
int OpenIgnoringCase(int parent, std::string_view name, int flags, std::string* found) {
  std::string exact(name);
  int fd = openat(parent, exact.c_str(), flags);
  if (fd >= 0 || errno != ENOENT || !HasAsciiLetter(name)) {
    if (fd >= 0) *found = std::move(exact);
    return fd;
  }
  // A descriptor of its own, so the parent's position is never disturbed.
  int listed = openat(parent, ".", DirectoryFlags);
  if (listed < 0) return -1;
  std::vector<std::string> matches;
  {
    auto listing = std::make_unique<DirectoryListing>(listed);
    DirectoryListing::Entry entry;
    while (listing->Next(&entry)) {
      if (EqualIgnoringAsciiCase(entry.name, name)) matches.emplace_back(entry.name);
    }
  }
  close(listed);
  std::sort(matches.begin(), matches.end());
  for (std::string& match : matches) {
    fd = openat(parent, match.c_str(), flags);
    if (fd >= 0) {
      *found = std::move(match);
      return fd;
    }
  }
  errno = ENOENT;
  return -1;
}

// A change of directory worked out on the side: the levels kept from the
// drive's current ones, those newly opened, and the DOS path they make.
// Nothing of the drive changes until Commit().
class PathWalk {
 public:
  PathWalk(Drive& drive, bool fromRoot)
      : drive_(drive), kept_(fromRoot ? 1 : drive.levels.size()), dosPath_(drive.dosPath) {
    dosPath_.resize(drive_.levels[kept_ - 1].dosLength);
  }
  ~PathWalk() {
    for (const Level& level : opened_) close(level.fd);
  }
  PathWalk(const PathWalk&) = delete;
  PathWalk& operator=(const PathWalk&) = delete;

  int Top() const { return opened_.empty() ? drive_.levels[kept_ - 1].fd : opened_.back().fd; }
  std::size_t TopLength() const {
    return opened_.empty() ? drive_.levels[kept_ - 1].dosLength : opened_.back().dosLength;
  }
  const std::string& DosPath() const { return dosPath_; }

  // Applies every component of a relative path; false at the first that fails.
  bool Apply(std::string_view path) {
    PathComponents components(path);
    std::string_view component;
    while (components.Next(&component)) {
      if (!Step(component)) return false;
    }
    return true;
  }

  bool Step(std::string_view component) {
    if (component == ".") return true;
    if (component == "..") {
      Leave();
      return true;
    }
    return Enter(component);
  }

  // `..` at the root stays at the root.
  void Leave() {
    if (!opened_.empty()) {
      close(opened_.back().fd);
      opened_.pop_back();
    } else if (kept_ > 1) {
      --kept_;
    }
    dosPath_.resize(TopLength());
  }

  bool Enter(std::string_view name) {
    std::size_t length = ChildLength(TopLength(), name.size());
    if (length > MaxPathLength) return false;
    std::string found;
    int fd = OpenIgnoringCase(Top(), name, DirectoryFlags, &found);
    if (fd < 0) return false;
    if (TopLength() != 3) dosPath_.push_back('\\');
    dosPath_.append(found);
    opened_.push_back({.fd = fd, .dosLength = length, .id = NewLevelId()});
    return true;
  }

  void Commit() {
    for (std::size_t i = kept_; i < drive_.levels.size(); ++i) CloseLevel(drive_.levels[i]);
    drive_.levels.resize(kept_);
    drive_.levels.insert(drive_.levels.end(), opened_.begin(), opened_.end());
    opened_.clear();
    drive_.dosPath = dosPath_;
  }

 private:
  Drive& drive_;
  std::size_t kept_;
  std::vector<Level> opened_;
  std::string dosPath_;
};

// The descent the scan makes after expanding a name: one openat. Opening
// "name/." also proves the directory searchable, which a listing of its own
// would need, so the listing may then read this very descriptor. A link is
// followed there as the full resolution would follow it.
bool EnterChild(Drive& drive, std::string_view name) {
  const Level& top = drive.levels.back();
  std::size_t length = ChildLength(top.dosLength, name.size());
  if (length > MaxPathLength) {
    errno = ENAMETOOLONG;
    return false;
  }
  std::array<char, MaxPathLength + 3> path;
  name.copy(path.data(), name.size());
  std::memcpy(path.data() + name.size(), "/.", 3);
  int fd = openat(top.fd, path.data(), DirectoryFlags);
  const bool searchable = fd >= 0;
  if (fd < 0 && errno == EACCES) {
    // Readable but not searchable: entered all the same, and listed as any
    // other directory would be (which then fails).
    path[name.size()] = '\0';
    fd = openat(top.fd, path.data(), DirectoryFlags | O_NOFOLLOW);
  }
  if (fd < 0) return false;
  // The scan never meets a virtual mount point, but a typed name can.
  Level child{.fd = fd, .dosLength = length, .lendable = searchable};
  if (IsVirtualDirectory(fd, &child)) {
    close(fd);
    errno = EACCES;
    return false;
  }
  if (top.dosLength != 3) drive.dosPath.push_back('\\');
  drive.dosPath.append(name);
  child.id = NewLevelId();
  drive.levels.push_back(child);
  return true;
}

void LeaveToParent(Drive& drive) {
  if (drive.levels.size() <= 1) return;
  CloseLevel(drive.levels.back());
  drive.levels.pop_back();
  drive.dosPath.resize(drive.levels.back().dosLength);
}

// The name that follows the drive's current DOS path in a full path, when
// the path is exactly that directory plus one name.
bool OneNameBelow(const Drive& drive, std::string_view path, std::string_view* name) {
  const std::string& current = drive.dosPath;
  if (path.size() <= current.size() || path.compare(0, current.size(), current) != 0) return false;
  std::string_view rest = path.substr(current.size());
  if (current.size() != 3) {
    if (!IsSeparator(rest.front())) return false;
    rest.remove_prefix(1);
  }
  if (!IsBareName(rest)) return false;
  *name = rest;
  return true;
}

// The host path of a drive's DOS path.
std::string HostPathOf(const Drive& drive, std::string_view dosPath) {
  std::string host = drive.root;
  std::string_view rest = dosPath.substr(3);
  if (rest.empty()) return host;
  if (host != "/") host.push_back('/');
  for (char c : rest) host.push_back(c == '\\' ? '/' : c);
  return host;
}

}  // namespace

bool ChangeDirectory(std::string_view path) {
  if (path.empty()) return true;
  DriveTable& table = Table();
  std::string_view rest;
  const char letter = SplitDrive(path, &rest);
  if (!EnsureOpen(letter)) return false;
  Drive& drive = DriveOf(letter);
  if (rest.empty()) {
    table.current = letter;
    return true;
  }

  // The scan's two moves: into the name it has just expanded, and back.
  if (rest == "..") {
    LeaveToParent(drive);
    table.current = letter;
    return true;
  }
  std::string_view name;
  bool oneName = DriveLetterOf(path) != 0 ? OneNameBelow(drive, path, &name) : IsBareName(rest);
  if (oneName) {
    if (name.empty()) name = rest;
    if (EnterChild(drive, name)) {
      table.current = letter;
      return true;
    }
    // Another spelling of the name, or a symbolic link typed by the user,
    // is a matter for the full resolution below.
    if (errno != ENOENT && errno != ELOOP && errno != ENOTDIR) return false;
  }

  // Any other change starts a new search, so the mount table is read afresh.
  VirtualMounts::Instance().Reload();
  PathWalk walk(drive, IsSeparator(rest.front()));
  if (!walk.Apply(rest)) return false;
  if (IsVirtualDirectory(walk.Top())) return false;
  walk.Commit();
  table.current = letter;
  return true;
}

std::uint64_t CurrentDirectoryId() {
  const Drive& drive = DriveOf(Table().current);
  return drive.levels.empty() ? 0 : drive.levels.back().id;
}

char CurrentDrive() { return Table().current; }

std::string CurrentDirectory() { return DriveOf(Table().current).dosPath; }

int CurrentDirectoryDescriptor() {
  char letter = Table().current;
  if (!EnsureOpen(letter)) return -1;
  return DriveOf(letter).levels.back().fd;
}

std::size_t CurrentDirectoryLength() { return DriveOf(Table().current).dosPath.size(); }

LentDirectory LendCurrentDirectory() {
  char letter = Table().current;
  if (!EnsureOpen(letter)) return {};
  Level& level = DriveOf(letter).levels.back();
  if (!level.lendable) return {};
  level.lendable = false;
  level.lent = true;
  return {level.fd, level.id, level.device, level.inode};
}

void ReturnDirectory(const LentDirectory& lent) {
  if (lent.fd < 0) return;
  // The level is most likely still the current one; else look everywhere.
  Drive& current = DriveOf(Table().current);
  for (auto level = current.levels.rbegin(); level != current.levels.rend(); ++level) {
    if (level->id == lent.id) {
      level->lent = false;
      return;
    }
  }
  for (Drive& drive : Table().drives) {
    for (Level& level : drive.levels) {
      if (level.id == lent.id) {
        level.lent = false;
        return;
      }
    }
  }
  close(lent.fd);
}

int OpenDirectory(std::string_view path, std::size_t* dosPathLength) {
  std::string_view rest;
  const char letter = SplitDrive(path, &rest);
  if (!EnsureOpen(letter)) return -1;
  Drive& drive = DriveOf(letter);
  if (rest.empty()) {
    *dosPathLength = drive.dosPath.size();
    return openat(drive.levels.back().fd, ".", DirectoryFlags);
  }
  PathWalk walk(drive, IsSeparator(rest.front()));
  if (!walk.Apply(rest)) return -1;
  *dosPathLength = walk.DosPath().size();
  return openat(walk.Top(), ".", DirectoryFlags);
}

bool ExpandPath(std::string_view name, std::span<char> buffer) {
  DriveTable& table = Table();
  if (IsBareName(name)) {
    // The scan's case: the current path plus one name, nothing resolved.
    const std::string& current = DriveOf(table.current).dosPath;
    std::size_t length = ChildLength(current.size(), name.size());
    if (length > MaxPathLength || length + 1 > buffer.size()) return false;
    char* out = std::copy(current.begin(), current.end(), buffer.data());
    if (current.size() != 3) *out++ = '\\';
    out = std::copy(name.begin(), name.end(), out);
    *out = '\0';
    return true;
  }
  // Anything else is worked out on the text alone: `.` and `..` folded, the
  // case kept as given.
  std::string_view rest;
  const char letter = SplitDrive(name, &rest);
  if (DriveOf(letter).root.empty()) return false;
  std::string expanded = (rest.empty() || !IsSeparator(rest.front()))
                             ? DriveOf(letter).dosPath
                             : std::string(1, letter) + ":\\";
  PathComponents components(rest);
  std::string_view component;
  while (components.Next(&component)) {
    if (component == ".") continue;
    if (component == "..") {
      if (expanded.size() > 3) {
        std::size_t cut = expanded.rfind('\\');
        expanded.resize(cut == 2 ? 3 : cut);
      }
      continue;
    }
    if (expanded.size() != 3) expanded.push_back('\\');
    expanded.append(component);
  }
  if (expanded.size() > MaxPathLength || expanded.size() + 1 > buffer.size()) return false;
  std::copy(expanded.begin(), expanded.end(), buffer.data());
  buffer[expanded.size()] = '\0';
  return true;
}

void SplitPath(std::string_view path, std::string* directory, std::string* baseName,
               std::string* extension) {
  std::size_t nameStart = 0;
  for (std::size_t i = 0; i < path.size(); ++i) {
    if (IsSeparator(path[i]) || (i == 1 && path[i] == ':')) nameStart = i + 1;
  }
  std::string_view name = path.substr(nameStart);
  std::size_t dot = name.rfind('.');
  // A leading dot starts no extension; "." and ".." are names, not extensions.
  if (dot == std::string_view::npos || dot == 0 || name == "..") dot = name.size();
  if (directory != nullptr) directory->assign(path.substr(0, nameStart));
  if (baseName != nullptr) baseName->assign(name.substr(0, dot));
  if (extension != nullptr) extension->assign(name.substr(dot));
}

std::optional<std::string> HostPath(std::string_view dosPath) {
  std::string_view rest;
  const char letter = SplitDrive(dosPath, &rest);
  if (!EnsureOpen(letter)) return std::nullopt;
  Drive& drive = DriveOf(letter);
  PathWalk walk(drive, !rest.empty() && IsSeparator(rest.front()));

  // Every component but the last must be a directory; the last may be anything.
  std::size_t end = rest.size();
  while (end > 0 && IsSeparator(rest[end - 1])) --end;
  std::size_t lastStart = end;
  while (lastStart > 0 && !IsSeparator(rest[lastStart - 1])) --lastStart;
  std::string_view last = rest.substr(lastStart, end - lastStart);
  if (!walk.Apply(rest.substr(0, lastStart))) return std::nullopt;
  if (last.empty() || last == "." || last == "..") {
    walk.Step(last.empty() ? std::string_view(".") : last);
    return HostPathOf(drive, walk.DosPath());
  }
  std::string found(last);
  int fd = OpenIgnoringCase(walk.Top(), last, O_PATH | O_NOFOLLOW | O_CLOEXEC, &found);
  if (fd >= 0) close(fd);
  // A missing last name keeps its spelling, so the caller learns from the
  // system itself that the file does not exist.
  std::string host = HostPathOf(drive, walk.DosPath());
  if (host != "/") host.push_back('/');
  host.append(found);
  return host;
}

std::optional<std::string> DosPath(std::string_view hostPath) {
  if (hostPath.empty() || hostPath.front() != '/') return std::nullopt;
  // Folded on the text: no link is followed.
  std::string normal;
  PathComponents components(hostPath);
  std::string_view component;
  while (components.Next(&component)) {
    if (component == ".") continue;
    if (component == "..") {
      std::size_t cut = normal.rfind('/');
      normal.resize(cut == std::string::npos ? 0 : cut);
      continue;
    }
    normal.push_back('/');
    normal.append(component);
  }
  // assign(1, ...) rather than = "/": GCC 12 warns falsely of an overlap on the latter.
  if (normal.empty()) normal.assign(1, '/');

  DriveTable& table = Table();
  int best = -1;
  std::size_t bestLength = 0;
  for (std::size_t i = 0; i < table.drives.size(); ++i) {
    const std::string& root = table.drives[i].root;
    if (root.empty()) continue;
    bool inside = root == "/" || normal == root ||
                  (normal.size() > root.size() && normal.compare(0, root.size(), root) == 0 &&
                   normal[root.size()] == '/');
    if (inside && (best < 0 || root.size() > bestLength)) {
      best = static_cast<int>(i);
      bestLength = root.size();
    }
  }
  if (best < 0) return std::nullopt;
  std::string result = std::string(1, static_cast<char>('A' + best)) + ":\\";
  std::string_view rest = std::string_view(normal).substr(bestLength == 1 ? 1 : bestLength);
  if (!rest.empty() && rest.front() == '/') rest.remove_prefix(1);
  for (char c : rest) result.push_back(c == '/' ? '\\' : c);
  return result;
}

void MapDrive(char letter, std::string_view hostRoot) {
  letter = AsciiUpper(letter);
  if (letter < 'A' || letter > 'Z') return;
  Table();
  SetRoot(letter, hostRoot);
}

bool IsDriveMapped(char letter) {
  letter = AsciiUpper(letter);
  if (letter < 'A' || letter > 'Z') return false;
  return !DriveOf(letter).root.empty();
}

void ResetDrives() { LoadTable(Table()); }

}  // namespace platform
