// Find-first and find-next over the current directory's entries.

#include "platform/core/disk/directory_search.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <vector>

#include "platform/core/disk/directory_listing.h"
#include "platform/core/disk/dos_path.h"
#include "platform/core/disk/drives.h"
#include "platform/core/disk/entry_filter.h"
#include "platform/core/disk/scan_pulse.h"
#include "platform/core/disk/virtual_mounts.h"
#include "platform/core/lookahead/look_ahead_hooks.h"
#include "platform/core/posix/posix_io.h"

namespace platform {

// The open listing of one search: its own descriptor (so its position is its
// own), the raw reader, the filter, and what has been fetched of the entry
// last delivered.
class DirectoryStream {
 public:
  int fd = -1;         // The descriptor listed: owned's, or lent's.
  UniqueFd owned;      // A descriptor opened for this listing.
  LentDirectory lent;  // The current directory's own, when that is listed.
  DirectoryListing listing;
  std::string pattern;
  bool matchesAll = false;  // "*.*" or "*": no name is tested.
  unsigned mask = 0;
  std::size_t dosPathLength = 0;      // Of the listed directory, for the 255-byte rule.
  int dotsPending = 0;                // "." and ".." still to deliver in a subdirectory.
  std::vector<std::string> excluded;  // Virtual mount points in this directory.
  std::uint64_t directoryId = 0;      // Of the current directory listed; 0 for another.
  // The look-ahead's listing, delivered instead of reading the directory
  // (fd is then -1: nothing of the entries is fetched).
  PreparedListing* prepared = nullptr;

  bool fetched = false;
  std::int64_t size = 0;
  std::int64_t time = 0;
  bool readOnly = false;

  void Close() {
    prepared = nullptr;
    if (directoryId != 0) {
      ForgetListedDirectory(directoryId);
    }
    directoryId = 0;
    if (lent.fd.IsOpen()) {
      ReturnDirectory(std::move(lent));
      lent = {};
    }
    owned.Reset();
    fd = -1;
  }
};

namespace {

// Streams are kept for reuse, so a scan allocates one per depth, not one per
// directory it lists.
constexpr std::size_t MaxPooledStreams = 64;
std::vector<std::unique_ptr<DirectoryStream>>& Pool() {
  // Never destroyed: a record may outlive every other static.
  static auto* pool = new std::vector<std::unique_ptr<DirectoryStream>>;
  return *pool;
}

std::unique_ptr<DirectoryStream> TakeStream() {
  std::vector<std::unique_ptr<DirectoryStream>>& pool = Pool();
  if (pool.empty()) {
    return std::make_unique<DirectoryStream>();
  }
  std::unique_ptr<DirectoryStream> stream = std::move(pool.back());
  pool.pop_back();
  return stream;
}

void ReleaseStream(std::unique_ptr<DirectoryStream> stream) {
  if (!stream) {
    return;
  }
  stream->Close();
  std::vector<std::unique_ptr<DirectoryStream>>& pool = Pool();
  if (pool.size() < MaxPooledStreams) {
    pool.push_back(std::move(stream));
  }
}

// The regular file the latest search of the current directory delivered,
// by its listed type, for the file reader's first look.
struct ListedFile {
  std::uint64_t directoryId = 0;
  std::string name;
};
ListedFile& LatestListedFile() {
  static auto* latest = new ListedFile;
  return *latest;
}

// DOS delivers ordinary files always and hidden, system and directory
// entries only when the mask asks for them.
bool MaskAdmits(unsigned attributes, unsigned mask) {
  return (attributes & (FA_HIDDEN | FA_SYSTEM | FA_DIREC) & ~mask) == 0;
}

bool Deliver(FindRecord& record, std::string_view name, unsigned attributes) {
  DirectoryStream& stream = *record.stream;
  if (!MaskAdmits(attributes, stream.mask)) {
    return false;
  }
  record.name.assign(name);
  record.attributes = attributes;
  return true;
}

// What a listing of the current directory tells of the entry it delivered:
// a regular file for the file reader's first look, a directory for the
// scan's one-name descent.
void NoteDelivered(const DirectoryStream& stream, std::string_view name, unsigned attributes,
                   unsigned char type) {
  if (stream.directoryId == 0) {
    return;
  }
  if (type == DT_REG) {
    ListedFile& latest = LatestListedFile();
    latest.directoryId = stream.directoryId;
    latest.name.assign(name);
  }
  if ((attributes & FA_DIREC) != 0) {
    NoteListedDirectory(stream.directoryId, name);
  }
}

// Stats the record's entry once; the attribute gains FA_RDONLY then.
DirectoryStream* Fetched(FindRecord& record) {
  DirectoryStream* stream = record.stream.get();
  if (stream == nullptr || stream->fd < 0) {
    return nullptr;
  }
  if (!stream->fetched) {
    stream->fetched = true;
    struct stat status;
    const char* name = record.name.c_str();
    if (fstatat(stream->fd, name, &status, 0) == 0 ||
        fstatat(stream->fd, name, &status, AT_SYMLINK_NOFOLLOW) == 0) {
      stream->size = S_ISDIR(status.st_mode) ? 0 : status.st_size;
      stream->time = status.st_mtime;
      stream->readOnly =
          (status.st_mode & 0222) == 0 || faccessat(stream->fd, name, W_OK, AT_EACCESS) != 0;
    }
  }
  if (stream->readOnly) {
    record.attributes |= FA_RDONLY;
  }
  return stream;
}

}  // namespace

FindRecord::FindRecord() = default;
FindRecord::~FindRecord() { ReleaseStream(std::move(stream)); }
FindRecord::FindRecord(FindRecord&& other) noexcept = default;
FindRecord& FindRecord::operator=(FindRecord&& other) noexcept {
  if (this != &other) {
    ReleaseStream(std::move(stream));
    attributes = other.attributes;
    name = std::move(other.name);
    stream = std::move(other.stream);
  }
  return *this;
}

std::int64_t FindRecord::Size() {
  DirectoryStream* fetched = Fetched(*this);
  return fetched != nullptr ? fetched->size : 0;
}

std::int64_t FindRecord::Time() {
  DirectoryStream* fetched = Fetched(*this);
  return fetched != nullptr ? fetched->time : 0;
}

bool FindRecord::ReadOnly() {
  DirectoryStream* fetched = Fetched(*this);
  return fetched != nullptr && fetched->readOnly;
}

bool IsListedRegularFile(std::string_view name) {
  const ListedFile& latest = LatestListedFile();
  return latest.directoryId != 0 && latest.directoryId == CurrentDirectoryId() &&
         latest.name == name;
}

int FindFirst(std::string_view pattern, unsigned attributeMask, FindRecord& record) {
  ReleaseStream(std::move(record.stream));
  record.name.clear();
  record.attributes = 0;

  std::size_t nameStart = 0;
  for (std::size_t i = 0; i < pattern.size(); ++i) {
    if (IsSeparator(pattern[i]) || (i == 1 && pattern[i] == ':')) {
      nameStart = i + 1;
    }
  }
  const std::string_view namePattern = pattern.substr(nameStart);
  const bool matchesAll = namePattern == "*.*" || namePattern == "*";
  // What every search sets up alike, the stream's source aside.
  auto begin = [&](std::size_t dosPathLength) -> DirectoryStream& {
    record.stream = TakeStream();
    DirectoryStream& stream = *record.stream;
    stream.pattern.assign(namePattern);
    stream.matchesAll = matchesAll;
    stream.mask = attributeMask;
    stream.dosPathLength = dosPathLength;
    stream.dotsPending = dosPathLength > 3 ? 2 : 0;
    stream.directoryId = nameStart == 0 ? CurrentDirectoryId() : 0;
    return stream;
  };
  if (nameStart == 0 && matchesAll) {
    if (PreparedListing* prepared = TakePreparedListing(CurrentDirectoryId())) {
      begin(CurrentDirectoryLength()).prepared = prepared;
      return FindNext(record);
    }
  }
  // A listing of the current directory reads the directory's own descriptor
  // when it is fresh: no opening and no look of its own.
  std::size_t dosPathLength = 0;
  LentDirectory lent;
  if (nameStart == 0) {
    lent = LendCurrentDirectory();
  }
  UniqueFd owned;
  dev_t device = lent.device;
  ino_t inode = lent.inode;
  VirtualMounts& mounts = VirtualMounts::Instance();
  if (lent.fd.IsOpen()) {
    dosPathLength = CurrentDirectoryLength();
    if (mounts.IsVirtualDevice(device)) {
      ReturnDirectory(std::move(lent));
      return ENOENT;
    }
  } else {
    owned = OpenDirectory(pattern.substr(0, nameStart), &dosPathLength);
    if (!owned.IsOpen() || mounts.IsVirtualDirectory(owned.Get(), &device, &inode)) {
      return ENOENT;
    }
  }
  const int fd = lent.fd.IsOpen() ? lent.fd.Get() : owned.Get();
  DirectoryStream& stream = begin(dosPathLength);
  stream.fd = fd;
  stream.owned = std::move(owned);
  stream.lent = std::move(lent);
  stream.listing.Reset(fd);
  stream.excluded.clear();
  mounts.MountPointsIn(device, inode, &stream.excluded);
  return FindNext(record);
}

int FindNext(FindRecord& record) {
  ScanPulse();
  if (!record.stream || (record.stream->fd < 0 && record.stream->prepared == nullptr)) {
    return ENOENT;
  }
  DirectoryStream& stream = *record.stream;
  stream.fetched = false;
  stream.size = 0;
  stream.time = 0;
  stream.readOnly = false;

  // A subdirectory lists "." and ".." first, whatever order the host keeps.
  while (stream.dotsPending > 0) {
    std::string_view dots = stream.dotsPending-- == 2 ? "." : "..";
    if (MatchesPattern(dots, stream.pattern) && Deliver(record, dots, FA_DIREC)) {
      return 0;
    }
  }

  if (PreparedListing* prepared = stream.prepared) {
    while (prepared->next < prepared->entries.size()) {
      const PreparedListing::Entry& entry = prepared->entries[prepared->next++];
      const std::string_view name = prepared->Name(entry);
      if (Deliver(record, name, entry.attributes)) {
        NoteDelivered(stream, name, entry.attributes, entry.type);
        return 0;
      }
    }
    ReleaseStream(std::move(record.stream));
    return ENOENT;
  }

  DirectoryListing::Entry entry;
  while (stream.listing.Next(&entry)) {
    std::string_view name = entry.name;
    if (!IsDeliverableName(stream.dosPathLength, name)) {
      continue;
    }
    if (!stream.matchesAll && !MatchesPattern(name, stream.pattern)) {
      continue;
    }
    unsigned attributes = 0;
    if (!EntryAttributes(stream.fd, name, entry.type, stream.excluded, &attributes)) {
      continue;
    }
    if (Deliver(record, name, attributes)) {
      NoteDelivered(stream, name, attributes, entry.type);
      return 0;
    }
  }
  // The descriptor goes back at once; a scan holds one per open level only.
  ReleaseStream(std::move(record.stream));
  return ENOENT;
}

}  // namespace platform
