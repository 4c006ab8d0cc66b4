// The profile functions over cached profile files, written back after each response.

#include "platform/core/profile/profile.h"

#include <algorithm>
#include <cstring>
#include <map>
#include <memory>
#include <vector>

#include "platform/core/disk/drives.h"
#include "platform/core/disk/name_lookup.h"
#include "platform/core/posix/text_buffer.h"
#include "platform/core/profile/default_win_ini.h"
#include "platform/core/profile/profile_file.h"
#include "platform/core/profile/profile_storage.h"
#include "platform/core/profile/windows_directory.h"

namespace platform {
namespace {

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
  std::map<std::string, std::string, std::less<>> bareNames;
  std::map<std::string, CachedProfile, std::less<>> profiles;
};

ProfileState& State() {
  static ProfileState state;
  return state;
}

// The host path of a profile file: a name without a directory lies in the
// Windows directory.
std::optional<std::string> ProfilePath(std::string_view fileName) {
  if (fileName.empty()) {
    return std::nullopt;
  }
  if (fileName.find_first_of("/\\:") == std::string_view::npos) {
    ProfileState& state = State();
    if (auto known = state.bareNames.find(fileName); known != state.bareNames.end()) {
      return known->second;
    }
    const std::string& directory = WindowsDirectoryHost();
    std::string path = directory + "/" + SpellingIn(directory, fileName);
    state.bareNames.emplace(std::string(fileName), path);
    return path;
  }
  if (fileName.front() == '/') {
    return std::string(fileName);
  }
  if (std::optional<std::string> existing = HostPath(fileName)) {
    return existing;
  }
  // A file still to be made: its directory must exist.
  std::size_t split = fileName.find_last_of("\\/:");
  std::string directory(fileName.substr(0, split + 1));
  if (std::optional<std::string> parent = HostPath(directory)) {
    std::string path = *parent;
    if (path.empty() || path.back() != '/') {
      path += '/';
    }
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
  for (const PendingWrite& write : entry.pending) {
    if (entry.file->SetValue(write.section, write.key, write.value) == ProfileUpdate::Changed) {
      entry.changed = true;
    }
  }
}

// The memory copy of a file, read again when the file changed on disk.
CachedProfile& Access(const std::string& path) {
  CachedProfile& entry = State().profiles[path];
  if (!entry.loaded || !(IdentityOf(path) == entry.identity)) {
    Load(path, entry);
  }
  return entry;
}

const ProfileFile* FileNamed(std::string_view fileName) {
  std::optional<std::string> path = ProfilePath(fileName);
  return path ? Access(*path).file.get() : nullptr;
}

// Whole names only: a name cut short would offer a key the file does not have.
int CopyKeyList(const std::vector<std::string_view>& names, std::span<char> buffer) {
  if (buffer.empty()) {
    return 0;
  }
  std::size_t used = 0;
  for (std::string_view name : names) {
    // Room for the name, its NUL and the list's final NUL.
    if (used + name.size() + 2 > buffer.size()) {
      break;
    }
    std::memcpy(buffer.data() + used, name.data(), name.size());
    used += name.size();
    buffer[used++] = '\0';
  }
  buffer[used] = '\0';
  if (used == 0 && buffer.size() > 1) {
    buffer[1] = '\0';
  }
  return static_cast<int>(used);
}

int GetString(const ProfileFile* file, std::string_view section,
              std::optional<std::string_view> key, std::string_view defaultValue,
              std::span<char> buffer) {
  if (buffer.empty()) {
    return 0;
  }
  if (!key) {
    return CopyKeyList(file != nullptr ? file->KeyNames(section) : std::vector<std::string_view>{},
                       buffer);
  }
  std::optional<std::string> value = file != nullptr ? file->Value(section, *key) : std::nullopt;
  if (value) {
    return CopyToBuffer(*value, buffer);
  }
  // As on Windows, trailing blanks of the default are dropped.
  while (!defaultValue.empty() && (defaultValue.back() == ' ' || defaultValue.back() == '\t')) {
    defaultValue.remove_suffix(1);
  }
  return CopyToBuffer(defaultValue, buffer);
}

}  // namespace

int GetProfileString(std::string_view section, std::optional<std::string_view> key,
                     std::string_view defaultValue, std::span<char> buffer) {
  return GetString(FileNamed(WinIniName), section, key, defaultValue, buffer);
}

int GetPrivateProfileString(std::string_view section, std::optional<std::string_view> key,
                            std::string_view defaultValue, std::span<char> buffer,
                            std::string_view fileName) {
  return GetString(FileNamed(fileName), section, key, defaultValue, buffer);
}

std::optional<std::string> ProfileValue(std::string_view section, std::string_view key) {
  const ProfileFile* file = FileNamed(WinIniName);
  std::optional<std::string> value =
      file != nullptr ? file->WrittenValue(section, key) : std::nullopt;
  // A value wholly in double quotes, and holding no others, loses them as
  // Windows' profile reading strips them; quoted words beside others stay.
  if (value && value->size() >= 2 && value->front() == '"' && value->back() == '"' &&
      std::count(value->begin(), value->end(), '"') == 2) {
    *value = value->substr(1, value->size() - 2);
  }
  return value;
}

bool WriteProfileString(std::string_view section, std::string_view key, std::string_view value) {
  return WritePrivateProfileString(section, key, value, WinIniName);
}

bool WritePrivateProfileString(std::string_view section, std::string_view key,
                               std::string_view value, std::string_view fileName) {
  if (!ProfileFile::CanStore(section, key, value)) {
    return false;
  }
  std::optional<std::string> path = ProfilePath(fileName);
  if (!path) {
    return false;
  }
  CachedProfile& entry = Access(*path);
  if (!entry.writable) {
    return false;
  }
  ProfileUpdate update = entry.file->SetValue(section, key, value);
  if (update == ProfileUpdate::Refused) {
    return false;
  }
  if (update == ProfileUpdate::Changed) {
    entry.changed = true;
  }
  entry.pending.push_back(PendingWrite{std::string(section), std::string(key), std::string(value)});
  return true;
}

void FlushProfiles() {
  for (auto& [path, entry] : State().profiles) {
    if (entry.pending.empty()) {
      continue;
    }
    if (!(IdentityOf(path) == entry.identity)) {
      Load(path, entry);
    }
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
  ResetWindowsDirectory();
  state.bareNames.clear();
  state.profiles.clear();
}

}  // namespace platform
