#pragma once
// Directory search in the DOS manner: find-first with a pattern and an
// attribute mask, then find-next, each record owning its own state.

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "platform/core/disk/file_attributes.h"

namespace platform {

class DirectoryStream;  // The open listing behind a record.

// One directory entry and the state for fetching the next.
struct FindRecord {
  FindRecord();
  ~FindRecord();
  FindRecord(FindRecord&&) noexcept;
  FindRecord& operator=(FindRecord&&) noexcept;

  unsigned attributes = 0;  // Type bits; FA_RDONLY only after Size()/Time()/ReadOnly() asked.
  std::string name;         // As the host keeps it.

  // Fetched on first request (the scan never asks); 0 or false once the
  // search has ended, and for a listing the look-ahead prepared. The size
  // in bytes (0 for a directory):
  std::int64_t Size();
  // The modification time, seconds since 1970 (UTC).
  std::int64_t Time();
  // Whether the entry is not writable (no write bit, or denied to this user).
  bool ReadOnly();

  std::unique_ptr<DirectoryStream> stream;
};

// Starts a search of the current directory; 0 when an entry was delivered,
// nonzero when none exists or the search failed.
int FindFirst(std::string_view pattern, unsigned attributeMask, FindRecord& record);
// The next entry; 0 when one was delivered.
int FindNext(FindRecord& record);

}  // namespace platform
