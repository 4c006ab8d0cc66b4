// The current drive and each drive's current directory.

#include "platform/core/disk/drives.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <string>

#include "platform/core/disk/dos_path.h"
#include "platform/core/disk/drive_map.h"
#include "platform/core/disk/file_attributes.h"
#include "platform/core/disk/name_lookup.h"
#include "platform/core/disk/path_walk.h"
#include "platform/core/disk/virtual_mounts.h"

namespace platform {

namespace {

constexpr int DirectoryFlags = O_RDONLY | O_DIRECTORY | O_CLOEXEC;

// The process's drives: the map, the current directory of every drive, the
// current drive, where the scan is and its helper. A reload leaves the
// cursor and the helper alone: directory identities are never reused.
struct DriveState {
  bool loaded = false;
  DriveMap map;
  std::array<DirectoryStack, 26> directories;
  char current = 'C';
  ScanCursor cursor;
  ScanHelper* helper = nullptr;
};

DriveState& State();

DirectoryStack& DirectoriesOf(char letter) {
  return State().directories[static_cast<std::size_t>(letter - 'A')];
}

void Load(DriveState& state) {
  state.map = DriveMap::FromEnvironment();
  for (std::size_t i = 0; i < state.directories.size(); ++i) {
    state.directories[i].Reset(static_cast<char>('A' + i));
    state.directories[i].SetHelper(state.helper);
  }
  state.current = state.map.StartDrive();
  state.loaded = true;
}

DriveState& State() {
  static DriveState state;
  if (!state.loaded) {
    Load(state);
  }
  return state;
}

// The drive a DOS path names, or the current one; `rest` is the path after any "X:".
char SplitDrive(std::string_view path, std::string_view* rest) {
  const char letter = DriveLetterOf(path);
  *rest = path;
  if (letter == 0) {
    return State().current;
  }
  rest->remove_prefix(2);
  return letter;
}

// Opens a drive's root on first use; false when the drive cannot be selected.
bool EnsureOpen(char letter) {
  const std::string& root = State().map.Root(letter);
  return !root.empty() && DirectoriesOf(letter).OpenRoot(root);
}

// The name that follows the current DOS path of a drive in a full path, when
// the path is exactly that directory plus one name.
bool OneNameBelow(const DirectoryStack& directories, std::string_view path,
                  std::string_view* name) {
  const std::string& current = directories.DosPath();
  if (path.size() <= current.size() || path.compare(0, current.size(), current) != 0) {
    return false;
  }
  std::string_view rest = path.substr(current.size());
  if (current.size() != 3) {
    if (!IsSeparator(rest.front())) {
      return false;
    }
    rest.remove_prefix(1);
  }
  if (!IsBareName(rest)) {
    return false;
  }
  *name = rest;
  return true;
}

// Whether entering `name` from a drive's current directory is the scan's
// descent into the directory its listing has just delivered.
bool IsScanDescent(const DirectoryStack& directories, std::string_view name) {
  const ScanCursor& cursor = State().cursor;
  return directories.IsOpen() && (cursor.attributes & FA_DIREC) != 0 &&
         cursor.At(directories.Top().id, name);
}

}  // namespace

bool ChangeDirectory(std::string_view path) {
  // Any change but the scan's own moves may start a new search: the mount
  // table is read again when the mounts changed since.
  if (path.empty()) {
    VirtualMounts::Instance().Refresh();
    return true;
  }
  DriveState& state = State();
  std::string_view rest;
  const char letter = SplitDrive(path, &rest);
  if (rest.empty()) {
    VirtualMounts::Instance().Refresh();
  }
  if (!EnsureOpen(letter)) {
    return false;
  }
  DirectoryStack& directories = DirectoriesOf(letter);
  if (rest.empty()) {
    state.current = letter;
    return true;
  }

  // The scan's two moves: into the name it has just expanded, and back.
  if (rest == "..") {
    directories.LeaveToParent();
    state.current = letter;
    return true;
  }
  // The scan's descent into the directory its listing has just delivered;
  // when that directory is gone or no longer one, the scan passes it over:
  // it is never looked for under another spelling or behind a link.
  std::string_view name = rest;
  const bool oneName =
      DriveLetterOf(path) != 0 ? OneNameBelow(directories, path, &name) : IsBareName(rest);
  if (oneName && IsScanDescent(directories, name)) {
    // The cursor is used up: a second entering is no descent.
    ScanCursor& cursor = state.cursor;
    const bool entered = directories.EnterChild(cursor);
    cursor.directoryId = 0;
    if (!entered) {
      return false;
    }
    state.current = letter;
    return true;
  }

  // Any other change may start a new search, typed by the user: resolved in
  // full, case-insensitively, following links.
  VirtualMounts::Instance().Refresh();
  PathWalk walk(directories, IsSeparator(rest.front()));
  if (!walk.Apply(rest)) {
    return false;
  }
  // Making a directory current needs search permission on it, as chdir does.
  if (VirtualMounts::Instance().IsVirtualDirectory(walk.Top()) ||
      faccessat(walk.Top(), ".", X_OK, AT_EACCESS) != 0) {
    return false;
  }
  walk.Commit();
  state.current = letter;
  return true;
}

ScanCursor& TheScanCursor() { return State().cursor; }

void SetScanHelper(ScanHelper* helper) {
  DriveState& state = State();
  state.helper = helper;
  for (DirectoryStack& directories : state.directories) {
    directories.SetHelper(helper);
  }
}

ScanHelper* TheScanHelper() { return State().helper; }

std::uint64_t CurrentDirectoryId() {
  const DirectoryStack& directories = DirectoriesOf(State().current);
  return directories.IsOpen() ? directories.Top().id : 0;
}

char CurrentDrive() { return State().current; }

std::string CurrentDirectory() { return DirectoriesOf(State().current).DosPath(); }

int CurrentDirectoryDescriptor() {
  char letter = State().current;
  if (!EnsureOpen(letter)) {
    return -1;
  }
  return DirectoriesOf(letter).Top().fd.Get();
}

std::size_t CurrentDirectoryLength() { return DirectoriesOf(State().current).DosPath().size(); }

FreshDirectory FreshCurrentDirectory() {
  char letter = State().current;
  if (!EnsureOpen(letter)) {
    return {};
  }
  return DirectoriesOf(letter).TakeFresh();
}

UniqueFd OpenDirectory(std::string_view path, std::size_t* dosPathLength) {
  std::string_view rest;
  const char letter = SplitDrive(path, &rest);
  if (!EnsureOpen(letter)) {
    return UniqueFd();
  }
  DirectoryStack& directories = DirectoriesOf(letter);
  if (rest.empty()) {
    *dosPathLength = directories.DosPath().size();
    return UniqueFd(openat(directories.Top().fd.Get(), ".", DirectoryFlags));
  }
  PathWalk walk(directories, IsSeparator(rest.front()));
  if (!walk.Apply(rest)) {
    return UniqueFd();
  }
  *dosPathLength = walk.DosPath().size();
  return UniqueFd(openat(walk.Top(), ".", DirectoryFlags));
}

bool ExpandPath(std::string_view name, std::span<char> buffer) {
  DriveState& state = State();
  if (IsBareName(name)) {
    // The scan's case: the current path plus one name, nothing resolved.
    const std::string& current = DirectoriesOf(state.current).DosPath();
    std::size_t length = ChildPathLength(current.size(), name.size());
    if (length > MaxPathLength || length + 1 > buffer.size()) {
      return false;
    }
    char* out = std::copy(current.begin(), current.end(), buffer.data());
    if (current.size() != 3) {
      *out++ = '\\';
    }
    out = std::copy(name.begin(), name.end(), out);
    *out = '\0';
    return true;
  }
  // Anything else is worked out on the text alone: `.` and `..` folded, the
  // case kept as given.
  std::string_view rest;
  const char letter = SplitDrive(name, &rest);
  if (!state.map.IsMapped(letter)) {
    return false;
  }
  std::string expanded = (rest.empty() || !IsSeparator(rest.front()))
                             ? DirectoriesOf(letter).DosPath()
                             : std::string(1, letter) + ":\\";
  AppendFoldedComponents(&expanded, 3, '\\', rest);
  if (expanded.size() > MaxPathLength || expanded.size() + 1 > buffer.size()) {
    return false;
  }
  std::copy(expanded.begin(), expanded.end(), buffer.data());
  buffer[expanded.size()] = '\0';
  return true;
}

std::optional<std::string> HostPath(std::string_view dosPath, int* error) {
  int ignored = 0;
  if (error == nullptr) {
    error = &ignored;
  }
  *error = ENXIO;
  std::string_view rest;
  const char letter = SplitDrive(dosPath, &rest);
  if (!EnsureOpen(letter)) {
    return std::nullopt;
  }
  const DriveMap& map = State().map;
  PathWalk walk(DirectoriesOf(letter), !rest.empty() && IsSeparator(rest.front()));

  // Every component but the last must be a directory; the last may be anything.
  std::size_t end = rest.size();
  while (end > 0 && IsSeparator(rest[end - 1])) {
    --end;
  }
  std::size_t lastStart = end;
  while (lastStart > 0 && !IsSeparator(rest[lastStart - 1])) {
    --lastStart;
  }
  std::string_view last = rest.substr(lastStart, end - lastStart);
  if (!walk.Apply(rest.substr(0, lastStart))) {
    *error = errno;
    return std::nullopt;
  }
  *error = 0;
  if (last.empty() || last == "." || last == "..") {
    if (last == "..") {
      walk.Step(last);
    }
    return map.HostPathOf(walk.DosPath());
  }
  // A missing last name keeps its spelling, so the caller learns from the
  // system itself that the file does not exist.
  const std::string found = SpellingIn(walk.Top(), last);
  std::string host = map.HostPathOf(walk.DosPath());
  if (host != "/") {
    host.push_back('/');
  }
  host.append(found);
  return host;
}

std::optional<std::string> DosPath(std::string_view hostPath) {
  return State().map.DosPathOf(hostPath);
}

void MapDrive(char letter, std::string_view hostRoot) {
  letter = AsciiUpper(letter);
  if (letter < 'A' || letter > 'Z') {
    return;
  }
  State().map.Map(letter, hostRoot);
  DirectoriesOf(letter).Reset(letter);
}

bool IsDriveMapped(char letter) { return State().map.IsMapped(letter); }

void ResetDrives() { Load(State()); }

}  // namespace platform
