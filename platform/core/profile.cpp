#include "platform/core/profile.h"

#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <map>
#include <memory>
#include <vector>

#include "platform/core/drives.h"
#include "platform/core/home_directory.h"
#include "platform/core/profile_file.h"
#include "platform/core/profile_storage.h"

namespace platform {
namespace {

constexpr std::string_view kWinIniName = "WIN.INI";

// Offered when the Windows directory has no WIN.INI: common extensions, each
// opened by the desktop's opener.
constexpr std::string_view kDefaultWinIni =
    "[Extensions]\n"
    "txt=xdg-open ^.txt\n"
    "md=xdg-open ^.md\n"
    "log=xdg-open ^.log\n"
    "ini=xdg-open ^.ini\n"
    "csv=xdg-open ^.csv\n"
    "c=xdg-open ^.c\n"
    "cpp=xdg-open ^.cpp\n"
    "h=xdg-open ^.h\n"
    "py=xdg-open ^.py\n"
    "sh=xdg-open ^.sh\n"
    "html=xdg-open ^.html\n"
    "xml=xdg-open ^.xml\n"
    "json=xdg-open ^.json\n"
    "pdf=xdg-open ^.pdf\n"
    "png=xdg-open ^.png\n"
    "jpg=xdg-open ^.jpg\n"
    "odt=xdg-open ^.odt\n"
    "ods=xdg-open ^.ods\n"
    "doc=xdg-open ^.doc\n"
    "zip=xdg-open ^.zip\n";

struct PendingWrite {
  std::string section;
  std::string key;
  std::string value;
};

struct CachedProfile {
  std::unique_ptr<ProfileFile> file;
  FileIdentity identity;  // of the file the memory copy was read from or written to
  bool loaded = false;
  // False when a file exists that could not be read: writing it would lose it.
  bool writable = true;
  // The memory copy differs from the file.
  bool changed = false;
  // The writes since the last flush, applied again when the file changes on
  // disk meanwhile, so that neither their lines nor the others are lost.
  std::vector<PendingWrite> pending;
};

struct ProfileState {
  std::optional<std::string> windowsDirectory;
  std::map<std::string, std::string, std::less<>> bareNames;
  std::map<std::string, CachedProfile, std::less<>> profiles;
};

ProfileState& State() {
  static ProfileState state;
  return state;
}

std::string Normalised(std::string path) {
  std::filesystem::path normal = std::filesystem::path(path).lexically_normal();
  if (normal.is_relative()) {
    std::error_code error;
    normal = (std::filesystem::current_path(error) / normal).lexically_normal();
  }
  std::string text = normal.string();
  while (text.size() > 1 && text.back() == '/') text.pop_back();
  return text;
}

bool EqualsIgnoringCase(std::string_view a, std::string_view b) { return NameEqual{}(a, b); }

// The entry of a directory a DOS-style name stands for: the exact name when it
// exists, else the byte-smallest name equal but for ASCII case, else the name.
std::string EntryNamed(const std::string& directory, std::string_view name) {
  std::string exact = directory + "/" + std::string(name);
  struct stat status {};
  if (lstat(exact.c_str(), &status) == 0) return std::string(name);
  std::string best;
  if (DIR* listing = opendir(directory.c_str()); listing != nullptr) {
    while (const dirent* entry = readdir(listing)) {
      std::string_view candidate = entry->d_name;
      if (EqualsIgnoringCase(candidate, name) && (best.empty() || candidate < best))
        best = candidate;
    }
    closedir(listing);
  }
  return best.empty() ? std::string(name) : best;
}

const std::string& WindowsDirectoryHost() {
  ProfileState& state = State();
  if (state.windowsDirectory) return *state.windowsDirectory;
  std::string directory;
  if (const char* chosen = std::getenv("SEEKPAD_WINDIR"); chosen != nullptr && chosen[0] != '\0') {
    directory = chosen;
  } else if (const char* config = std::getenv("XDG_CONFIG_HOME");
             config != nullptr && config[0] == '/') {
    directory = std::string(config) + "/seekpad";
  } else {
    directory = HomeDirectory() + "/.config/seekpad";
  }
  directory = Normalised(directory);
  std::error_code ignored;
  std::filesystem::create_directories(directory, ignored);

  // Any spelling of the name counts as an existing WIN.INI; a dangling link
  // is left alone too.
  struct stat status {};
  std::string winIni = directory + "/" + EntryNamed(directory, kWinIniName);
  if (lstat(winIni.c_str(), &status) != 0 && errno == ENOENT)
    CreateFileExclusively(winIni, kDefaultWinIni);

  state.windowsDirectory = directory;
  return *state.windowsDirectory;
}

// The host path of a profile file: a name without a directory lies in the
// Windows directory.
std::optional<std::string> ProfilePath(std::string_view fileName) {
  if (fileName.empty()) return std::nullopt;
  if (fileName.find_first_of("/\\:") == std::string_view::npos) {
    ProfileState& state = State();
    if (auto known = state.bareNames.find(fileName); known != state.bareNames.end())
      return known->second;
    const std::string& directory = WindowsDirectoryHost();
    std::string path = directory + "/" + EntryNamed(directory, fileName);
    state.bareNames.emplace(std::string(fileName), path);
    return path;
  }
  if (fileName.front() == '/') return std::string(fileName);
  if (std::optional<std::string> existing = HostPath(fileName)) return existing;
  // A file still to be made: its directory must exist.
  std::size_t split = fileName.find_last_of("\\/:");
  std::string directory(fileName.substr(0, split + 1));
  if (std::optional<std::string> parent = HostPath(directory)) {
    std::string path = *parent;
    if (path.empty() || path.back() != '/') path += '/';
    return path + std::string(fileName.substr(split + 1));
  }
  return std::nullopt;
}

void Load(const std::string& path, CachedProfile& entry) {
  ProfileBytes read = ReadProfileBytes(path);
  entry.file = std::make_unique<ProfileFile>(read.status == ReadStatus::Read ? std::move(read.bytes)
                                                                             : std::string());
  entry.identity = read.identity.exists ? read.identity : IdentityOf(path);
  entry.writable = read.status != ReadStatus::Unreadable;
  entry.loaded = true;
  entry.changed = false;
  if (!entry.writable) {
    entry.pending.clear();
    return;
  }
  for (const PendingWrite& write : entry.pending)
    if (entry.file->SetValue(write.section, write.key, write.value) == ProfileUpdate::Changed)
      entry.changed = true;
}

// The memory copy of a file, read again when the file changed on disk.
CachedProfile& Access(const std::string& path) {
  CachedProfile& entry = State().profiles[path];
  if (!entry.loaded || !(IdentityOf(path) == entry.identity)) Load(path, entry);
  return entry;
}

const ProfileFile* FileNamed(std::string_view fileName) {
  std::optional<std::string> path = ProfilePath(fileName);
  return path ? Access(*path).file.get() : nullptr;
}

int CopyCut(std::string_view text, std::span<char> buffer) {
  if (buffer.empty()) return 0;
  std::size_t length = std::min(text.size(), buffer.size() - 1);
  std::memcpy(buffer.data(), text.data(), length);
  buffer[length] = '\0';
  return static_cast<int>(length);
}

// Whole names only: a name cut short would offer a key the file does not have.
int CopyKeyList(const std::vector<std::string_view>& names, std::span<char> buffer) {
  if (buffer.empty()) return 0;
  std::size_t used = 0;
  for (std::string_view name : names) {
    // Room for the name, its NUL and the list's final NUL.
    if (used + name.size() + 2 > buffer.size()) break;
    std::memcpy(buffer.data() + used, name.data(), name.size());
    used += name.size();
    buffer[used++] = '\0';
  }
  buffer[used] = '\0';
  if (used == 0 && buffer.size() > 1) buffer[1] = '\0';
  return static_cast<int>(used);
}

int GetString(const ProfileFile* file, std::string_view section,
              std::optional<std::string_view> key, std::string_view defaultValue,
              std::span<char> buffer) {
  if (buffer.empty()) return 0;
  if (!key)
    return CopyKeyList(file != nullptr ? file->KeyNames(section) : std::vector<std::string_view>{},
                       buffer);
  std::optional<std::string> value = file != nullptr ? file->Value(section, *key) : std::nullopt;
  if (value) return CopyCut(*value, buffer);
  // As on Windows, trailing blanks of the default are dropped.
  while (!defaultValue.empty() && (defaultValue.back() == ' ' || defaultValue.back() == '\t'))
    defaultValue.remove_suffix(1);
  return CopyCut(defaultValue, buffer);
}

}  // namespace

int GetProfileString(std::string_view section, std::optional<std::string_view> key,
                     std::string_view defaultValue, std::span<char> buffer) {
  return GetString(FileNamed(kWinIniName), section, key, defaultValue, buffer);
}

int GetPrivateProfileString(std::string_view section, std::optional<std::string_view> key,
                            std::string_view defaultValue, std::span<char> buffer,
                            std::string_view fileName) {
  return GetString(FileNamed(fileName), section, key, defaultValue, buffer);
}

std::optional<std::string> ProfileValue(std::string_view section, std::string_view key) {
  const ProfileFile* file = FileNamed(kWinIniName);
  return file != nullptr ? file->Value(section, key) : std::nullopt;
}

bool WriteProfileString(std::string_view section, std::string_view key, std::string_view value) {
  return WritePrivateProfileString(section, key, value, kWinIniName);
}

bool WritePrivateProfileString(std::string_view section, std::string_view key,
                               std::string_view value, std::string_view fileName) {
  if (!ProfileFile::CanStore(section, key, value)) return false;
  std::optional<std::string> path = ProfilePath(fileName);
  if (!path) return false;
  CachedProfile& entry = Access(*path);
  if (!entry.writable) return false;
  ProfileUpdate update = entry.file->SetValue(section, key, value);
  if (update == ProfileUpdate::Refused) return false;
  if (update == ProfileUpdate::Changed) entry.changed = true;
  entry.pending.push_back(PendingWrite{std::string(section), std::string(key), std::string(value)});
  return true;
}

int GetWindowsDirectory(std::span<char> buffer) {
  const std::string& host = WindowsDirectoryHost();
  std::optional<std::string> dos = DosPath(host);
  if (!dos) {
    // A Windows directory outside every drive gets a drive of its own.
    for (char letter = 'W'; letter >= 'A'; --letter) {
      if (!IsDriveMapped(letter)) {
        MapDrive(letter, host);
        break;
      }
    }
    dos = DosPath(host);
  }
  return CopyCut(dos.value_or(std::string()), buffer);
}

void FlushProfiles() {
  for (auto& [path, entry] : State().profiles) {
    if (entry.pending.empty()) continue;
    if (!(IdentityOf(path) == entry.identity)) Load(path, entry);
    if (entry.writable && entry.changed) {
      if (ReplaceFileContents(path, entry.file->Serialise())) {
        entry.identity = IdentityOf(path);
        entry.changed = false;
      }
    }
    // A file that cannot be written is passed over; its memory copy keeps the
    // values for the rest of the run.
    entry.pending.clear();
  }
}

void ResetProfiles() {
  ProfileState& state = State();
  state.windowsDirectory.reset();
  state.bareNames.clear();
  state.profiles.clear();
}

}  // namespace platform
