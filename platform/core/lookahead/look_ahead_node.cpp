// Listing one directory for the look-ahead and tracking its entries' jobs.

#include "platform/core/lookahead/look_ahead_node.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <algorithm>
#include <memory>
#include <new>
#include <string_view>

#include "platform/core/disk/dos_path.h"
#include "platform/core/disk/entry_filter.h"
#include "platform/core/disk/file_attributes.h"

namespace platform {

namespace {

// One part of a listing holds at most this many entries.
constexpr std::size_t MaxListingEntries = 1 << 15;
constexpr std::size_t MaxListingNameBytes = 1 << 21;
// Entries a recycled node keeps room for.
constexpr std::size_t KeptEntries = 4096;

}  // namespace

bool LookAheadNode::List(int parentFd, const char* name, DirectoryListing& raw,
                         VirtualMounts& mounts, std::size_t partEntries,
                         const std::function<bool()>* grow) {
  try {
    if (ListEntries(parentFd, name, raw, mounts, partEntries, grow)) {
      return true;
    }
  } catch (const std::bad_alloc&) {
    // No memory for it: left to the scan, nothing of it held.
  }
  Forget();
  return false;
}

bool LookAheadNode::ListNextPart(const LookAheadNode& before, DirectoryListing& raw,
                                 std::size_t partEntries, const std::function<bool()>* grow) {
  try {
    // The same directory, read on from where the part before ended.
    fd = before.fd;
    device = before.device;
    inode = before.inode;
    excluded = before.excluded;
    raw = *before.listing.rest;
    if (ReadEntries(raw, partEntries, grow)) {
      return true;
    }
  } catch (const std::bad_alloc&) {
  }
  Forget();
  return false;
}

void LookAheadNode::Forget() {
  listing.entries.clear();
  listing.names.clear();
  listing.rest.reset();
  listing.restFd.Reset();
  states.Assign(0);
  children.clear();
}

bool LookAheadNode::ListEntries(int parentFd, const char* name, DirectoryListing& raw,
                                VirtualMounts& mounts, std::size_t partEntries,
                                const std::function<bool()>* grow) {
  UniqueFd opened(name != nullptr
                      ? openat(parentFd, name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC)
                      : openat(parentFd, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (!opened.IsOpen()) {
    return false;
  }
  const int listedFd = opened.Get();
  // A look-up of "." needs the right to search the directory, as the
  // scan's own descent does.
  struct stat status;
  if (fstatat(listedFd, ".", &status, 0) != 0 || mounts.IsVirtualDevice(status.st_dev)) {
    return false;
  }
  fd = SharedFd(std::move(opened));
  device = status.st_dev;
  inode = status.st_ino;
  mounts.MountPointsIn(status.st_dev, status.st_ino, &excluded);
  raw.Reset(listedFd);
  return ReadEntries(raw, partEntries, grow);
}

bool LookAheadNode::ReadEntries(DirectoryListing& raw, std::size_t partEntries,
                                const std::function<bool()>* grow) {
  const int listedFd = fd.Get();
  DirectoryListing::Entry rawEntry;
  while (raw.Next(&rawEntry)) {
    const std::string_view entryName = rawEntry.name;
    if (!IsDeliverableName(dosLength, entryName)) {
      continue;
    }
    unsigned attributes = 0;
    if (!EntryAttributes(listedFd, entryName, rawEntry.type, excluded, &attributes)) {
      continue;
    }
    if (listing.entries.size() >= std::min(partEntries, MaxListingEntries) ||
        listing.names.size() + entryName.size() + 1 > MaxListingNameBytes) {
      // The rest is another part, from this entry on.
      raw.Unread();
      listing.rest = std::make_unique<DirectoryListing>(raw);
      listing.restFd = fd;
      break;
    }
    if (grow != nullptr && listing.entries.size() % GrowthStep == 0 && !listing.entries.empty() &&
        !(*grow)()) {
      return false;
    }
    listing.entries.push_back({static_cast<std::uint32_t>(listing.names.size()),
                               static_cast<std::uint32_t>(entryName.size()), attributes});
    listing.names.append(entryName);
    listing.names.push_back('\0');
  }
  states.Assign(listing.entries.size());
  children.assign(listing.entries.size(), nullptr);
  nextPartState.store(listing.rest ? State::Queued : State::None, std::memory_order_relaxed);
  return true;
}

void LookAheadNode::Clear() {
  parent = nullptr;
  key.clear();
  fd.Reset();
  Forget();
  nextPart = nullptr;
  nextPartState.store(State::None, std::memory_order_relaxed);
  // A node kept for the next directory keeps the room of an ordinary one
  // only: a few wide directories must not leave every pooled node wide.
  if (listing.entries.capacity() > KeptEntries) {
    std::vector<PreparedListing::Entry>().swap(listing.entries);
    std::string().swap(listing.names);
    std::vector<LookAheadNode*>().swap(children);
    states.Release();
  }
  excluded.clear();
  levelId = 0;
  busy = 0;
  left = false;
  taken = false;
  wanted = false;
  answerCursor = NoCursor;
  queuedAnswers = 0;
  charged = 0;
}

}  // namespace platform
