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
#include "platform/core/disk/scan_helper.h"
#include "platform/core/disk/scan_pulse.h"
#include "platform/core/disk/virtual_mounts.h"
#include "platform/core/posix/posix_io.h"

namespace platform {

// The open listing of one search: its own descriptor (so its position is its
// own), the raw reader, the filter, and what has been fetched of the entry
// last delivered.
class DirectoryStream {
 public:
  // The descriptor listed: opened for this listing, or the current
  // directory's own, shared with its level.
  SharedFd fd;
  DirectoryListing listing;
  std::string pattern;
  bool matchesAll = false;  // "*.*" or "*": no name is tested.
  unsigned mask = 0;
  std::size_t dosPathLength = 0;      // Of the listed directory, for the 255-byte rule.
  int dotsPending = 0;                // "." and ".." still to deliver in a subdirectory.
  std::vector<std::string> excluded;  // Virtual mount points in this directory.
  std::uint64_t directoryId = 0;      // Of the current directory listed; 0 for another.
  // The helper's listing, delivered instead of reading the directory (fd is
  // then empty: nothing of the entries is fetched), and the next entry of it.
  const PreparedListing* prepared = nullptr;
  std::size_t preparedNext = 0;

  bool fetched = false;
  std::int64_t size = 0;
  std::int64_t time = 0;
  bool readOnly = false;

  void Close() {
    prepared = nullptr;
    // The scan's next step is no longer about an entry of this listing.
    if (ScanCursor& cursor = TheScanCursor();
        directoryId != 0 && cursor.directoryId == directoryId) {
      cursor.directoryId = 0;
    }
    directoryId = 0;
    fd.Reset();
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

// A listing of the current directory moves the scan's cursor to the entry
// it delivered: a directory for the scan's one-name descent, a regular file
// for the file reader's first look, an entry of the helper's listing.
void MoveCursor(const DirectoryStream& stream, std::string_view name, unsigned attributes,
                std::size_t preparedIndex) {
  if (stream.directoryId == 0) {
    return;
  }
  ScanCursor& cursor = TheScanCursor();
  cursor.directoryId = stream.directoryId;
  cursor.name.assign(name);
  cursor.attributes = attributes;
  cursor.preparedIndex = preparedIndex;
}

// Stats the record's entry once; the attribute gains FA_RDONLY then.
DirectoryStream* Fetched(FindRecord& record) {
  DirectoryStream* stream = record.stream.get();
  if (stream == nullptr || !stream->fd.IsOpen()) {
    return nullptr;
  }
  if (!stream->fetched) {
    stream->fetched = true;
    struct stat status;
    const char* name = record.name.c_str();
    const int fd = stream->fd.Get();
    if (fstatat(fd, name, &status, 0) == 0 ||
        fstatat(fd, name, &status, AT_SYMLINK_NOFOLLOW) == 0) {
      stream->size = S_ISDIR(status.st_mode) ? 0 : status.st_size;
      stream->time = status.st_mtime;
      stream->readOnly = (status.st_mode & 0222) == 0 || faccessat(fd, name, W_OK, AT_EACCESS) != 0;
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
  if (ScanHelper* helper = TheScanHelper(); helper != nullptr && nameStart == 0 && matchesAll) {
    if (const PreparedListing* prepared = helper->TakeListing(CurrentDirectoryId())) {
      DirectoryStream& stream = begin(CurrentDirectoryLength());
      stream.prepared = prepared;
      stream.preparedNext = 0;
      return FindNext(record);
    }
  }
  // A listing of the current directory reads the directory's own descriptor
  // when it is fresh: no opening and no look of its own.
  std::size_t dosPathLength = 0;
  FreshDirectory fresh;
  if (nameStart == 0) {
    fresh = FreshCurrentDirectory();
  }
  SharedFd fd = std::move(fresh.fd);
  dev_t device = fresh.device;
  ino_t inode = fresh.inode;
  VirtualMounts& mounts = VirtualMounts::Instance();
  if (fd.IsOpen()) {
    dosPathLength = CurrentDirectoryLength();
    if (mounts.IsVirtualDevice(device)) {
      return ENOENT;
    }
  } else {
    UniqueFd opened = OpenDirectory(pattern.substr(0, nameStart), &dosPathLength);
    // Short of descriptors or memory the helper gives back what it holds.
    if (ScanHelper* helper = TheScanHelper();
        !opened.IsOpen() && LacksRoom(errno) && helper != nullptr && helper->GiveBack()) {
      opened = OpenDirectory(pattern.substr(0, nameStart), &dosPathLength);
    }
    if (!opened.IsOpen() || mounts.IsVirtualDirectory(opened.Get(), &device, &inode)) {
      return ENOENT;
    }
    fd = SharedFd(std::move(opened));
  }
  DirectoryStream& stream = begin(dosPathLength);
  stream.listing.Reset(fd.Get());
  stream.fd = std::move(fd);
  stream.excluded.clear();
  mounts.MountPointsIn(device, inode, &stream.excluded);
  return FindNext(record);
}

int FindNext(FindRecord& record) {
  ScanPulse();
  if (!record.stream || (!record.stream->fd.IsOpen() && record.stream->prepared == nullptr)) {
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

  while (const PreparedListing* prepared = stream.prepared) {
    while (stream.preparedNext < prepared->entries.size()) {
      const std::size_t index = stream.preparedNext++;
      const PreparedListing::Entry& entry = prepared->entries[index];
      const std::string_view name = prepared->Name(entry);
      if (Deliver(record, name, entry.attributes)) {
        MoveCursor(stream, name, entry.attributes, index);
        return 0;
      }
    }
    if (!prepared->rest) {
      ReleaseStream(std::move(record.stream));
      return ENOENT;
    }
    if (ScanHelper* helper = TheScanHelper(); helper != nullptr) {
      if (const PreparedListing* next = helper->TakeNextPart(stream.directoryId)) {
        stream.prepared = next;
        stream.preparedNext = 0;
        continue;
      }
    }
    // The rest of a directory listed in parts is read here.
    stream.listing = *prepared->rest;
    stream.fd = prepared->restFd;
    stream.prepared = nullptr;
    struct stat status;
    stream.excluded.clear();
    if (fstat(stream.fd.Get(), &status) == 0) {
      VirtualMounts::Instance().MountPointsIn(status.st_dev, status.st_ino, &stream.excluded);
    }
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
    if (!EntryAttributes(stream.fd.Get(), name, entry.type, stream.excluded, &attributes)) {
      continue;
    }
    if (Deliver(record, name, attributes)) {
      MoveCursor(stream, name, attributes, ScanCursor::NotPrepared);
      return 0;
    }
  }
  // The descriptor goes back at once; a scan holds one per open level only.
  ReleaseStream(std::move(record.stream));
  return ENOENT;
}

}  // namespace platform
