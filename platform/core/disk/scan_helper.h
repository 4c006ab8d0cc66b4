#pragma once
// What a helper of the scan (the look-ahead's workers) may have prepared by
// the time the scan gets somewhere, and the one cursor that says where the
// scan is: the directory services are handed a helper through the drive
// state and ask it as they go; with none they do everything themselves.

#include <sys/types.h>

#include <cerrno>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/core/disk/directory_listing.h"
#include "platform/core/posix/posix_io.h"

namespace platform {

// One directory's entries as FindNext would deliver them (already filtered
// and typed), in the host's order; "." and ".." are not among them.
struct PreparedListing {
  struct Entry {
    std::uint32_t nameOffset = 0;  // Into names, where the name is NUL-terminated.
    std::uint32_t nameLength = 0;
    unsigned attributes = 0;
  };
  std::vector<Entry> entries;
  std::string names;
  // A directory too large for one listing is listed in parts: then the
  // rest of it is read from here, on this descriptor (shared with the
  // helper), unless the helper hands over its next part.
  std::unique_ptr<DirectoryListing> rest;
  SharedFd restFd;

  std::string_view Name(const Entry& entry) const {
    return {names.data() + entry.nameOffset, entry.nameLength};
  }
  const char* CName(const Entry& entry) const { return names.data() + entry.nameOffset; }
};

// A directory the helper opened, shared with it: the helper's workers go on
// reading it while the scan is in it.
struct PreparedDirectory {
  SharedFd fd;  // Empty when nothing is prepared.
  dev_t device = 0;
  ino_t inode = 0;
};

// An answer prepared for the contents match.
enum class PreparedAnswer { Unknown, Holds, Lacks };

// The entry the latest listing of the current directory delivered, while
// that listing runs: the scan's next step is about it (entering it, reading
// it), so the services need not look again at what the listing has just
// seen, and a helper knows which of its entries is meant.
struct ScanCursor {
  static constexpr std::size_t NotPrepared = static_cast<std::size_t>(-1);

  std::uint64_t directoryId = 0;  // Of the directory listed; 0: the cursor is nowhere.
  std::string name;
  unsigned attributes = 0;
  std::size_t preparedIndex = NotPrepared;  // Of the entry in a helper's listing.

  // Whether the cursor stands on `name` of the directory `id`.
  bool At(std::uint64_t id, std::string_view entryName) const {
    return directoryId != 0 && directoryId == id && name == entryName;
  }
};

// Whether an opening failed for lack of descriptors or memory, which the
// helper may be holding: then it gives back and the opening is tried again.
inline bool LacksRoom(int error) { return error == EMFILE || error == ENFILE || error == ENOMEM; }

// Every member is called on the GUI thread, by the scan's own steps.
class ScanHelper {
 public:
  virtual ~ScanHelper() = default;

  // Its descriptor of the directory the cursor stands on, a subdirectory of
  // the current directory, when it has opened it and the name still leads
  // there; the scan enters it as the directory with identity `childId`.
  virtual PreparedDirectory TakeDirectory(const ScanCursor& cursor, std::uint64_t childId) = 0;
  // Its listing of the directory with this identity, once: a second search
  // of it lists it itself. Valid until the directory is left.
  virtual const PreparedListing* TakeListing(std::uint64_t directoryId) = 0;
  // The next part of the listing of the directory with this identity, taken
  // once its part before has been delivered to its end; null when there is
  // none: the listing ends there, or goes on from the part's `rest`.
  virtual const PreparedListing* TakeNextPart(std::uint64_t directoryId) = 0;
  // The directory with this identity is left for its parent (or dropped).
  virtual void Left(std::uint64_t directoryId) = 0;
  // Whether the file the cursor stands on holds the text of the question
  // named `key`; waits while a worker is reading it. Unknown: the caller
  // reads the file itself.
  virtual PreparedAnswer TakeAnswer(const ScanCursor& cursor, std::string_view key) = 0;
  // The scan found by itself that a file holds the text.
  virtual void NoteHit() = 0;
  // An opening of the scan failed for lack of descriptors or memory: lets
  // go of everything it holds that the scan is not in, and prepares nothing
  // more, so that the scan can try again. False when it held nothing more:
  // the failure is then the scan's own.
  virtual bool GiveBack() = 0;
};

}  // namespace platform
