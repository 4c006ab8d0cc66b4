// The recursive directory scan and the found-files table it fills.

#include <cstring>
#include <new>

#include "app/main_window.h"
#include "platform/core/disk/directory_search.h"
#include "platform/core/disk/drives.h"
#include "platform/core/disk/file_attributes.h"
#include "search/search_state.h"

std::array<std::unique_ptr<char[]>, MaxFound> FoundFiles;
std::int16_t FoundCount = 0;
bool NameMode = true;

namespace {

// Every kind of entry: read-only, hidden, system, label, directory, archive.
constexpr unsigned AllEntries = 0x3F;
// How the latest ScanDirectory call ended, read by the level that called it
// right after the call returns: whether it made its directory current (and
// left it current), so that the caller knows whether ".." brings it back.
bool scanEnteredDirectory = false;
// Set when a return with ".." failed: from then on no level knows which
// directory is current, so every level stops listing at once.
bool scanAbandoned = false;
// The depth of the running scan; the outermost level clears scanAbandoned.
int scanDepth = 0;

struct DepthGuard {
  DepthGuard() {
    if (scanDepth++ == 0) {
      scanAbandoned = false;
    }
  }
  ~DepthGuard() { --scanDepth; }
  DepthGuard(const DepthGuard&) = delete;
  DepthGuard& operator=(const DepthGuard&) = delete;
};

std::string_view BufferText(std::span<const char> buffer) {
  return {buffer.data(), strnlen(buffer.data(), buffer.size())};
}

bool IsDotEntry(std::string_view name) { return name == "." || name == ".."; }

}  // namespace

void MainWindow::ScanDirectory(std::span<char> dir, std::string_view text) {
  DepthGuard depth;
  if (!platform::ChangeDirectory(BufferText(dir))) {
    // Listing whatever is current instead would report the wrong directory,
    // and the caller's ".." would then climb above the one it lists.
    scanEnteredDirectory = false;
    return;
  }

  platform::FindRecord entry;
  for (int status = platform::FindFirst("*.*", AllEntries, entry); status == 0 && !scanAbandoned;
       status = platform::FindNext(entry)) {
    const std::string_view name = entry.name;

    const bool isCandidate =
        FoundCount < MaxFound &&
        (NameMode ? (entry.attributes & platform::FA_DIREC) == 0
                  : (entry.attributes & platform::NotContentsCandidate) == 0) &&
        ExtensionWanted(name) && (NameMode ? NameMatches(name, text) : ContentsMatch(name, text));
    if (isCandidate && platform::ExpandPath(name, dir)) {
      const std::string_view path = BufferText(dir);
      std::unique_ptr<char[]> copy(new (std::nothrow) char[path.size() + 1]);
      if (copy) {
        std::memcpy(copy.get(), path.data(), path.size());
        copy[path.size()] = '\0';
        FoundFiles[FoundCount] = std::move(copy);
        ++FoundCount;
      }
    }

    // Hidden subdirectories are walked like any other; only "." and ".."
    // are left out.
    if ((entry.attributes & platform::FA_DIREC) != 0 && !IsDotEntry(name) &&
        platform::ExpandPath(name, dir)) {
      scanEnteredDirectory = false;
      ScanDirectory(dir, text);
      if (scanEnteredDirectory && !scanAbandoned && !platform::ChangeDirectory("..")) {
        scanAbandoned = true;
      }
    }
  }
  scanEnteredDirectory = true;
}
