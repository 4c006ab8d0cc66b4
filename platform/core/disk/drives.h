#pragma once
// The process's DOS drives over the host file system: the drive map, a
// current drive, and a current directory per drive kept as a stack of
// directory descriptors; the path operations resolve through them.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "platform/core/disk/directory_stack.h"
#include "platform/core/disk/scan_helper.h"
#include "platform/core/posix/posix_io.h"

namespace platform {

// Makes a path the current drive and directory. Empty: no change, true. A
// letter and a colon first select that drive (false when unmapped); the drive
// alone keeps its current directory; otherwise the directory changes,
// relative or absolute, with `\` or `/`. False changes nothing.
bool ChangeDirectory(std::string_view path);
// Where the scan is: the entry the latest listing of the current directory
// delivered, moved by the directory search alone. Entering a directory it
// stands on by one name is the scan's descent, which follows no symbolic
// link found there instead; the file reader need not look again at a
// regular file it stands on.
ScanCursor& TheScanCursor();
// Hands the directory services a helper of the scan, or none (null); the
// helper must outlive its being handed.
void SetScanHelper(ScanHelper* helper);
// The helper handed, or null.
ScanHelper* TheScanHelper();
// An identity of the current directory, unique to each time it was entered;
// a return with ".." gives back the parent's own. 0 when there is none.
std::uint64_t CurrentDirectoryId();
// The current drive letter ('C').
char CurrentDrive();
// The DOS path of the current directory of the current drive ("C:\DOCS").
std::string CurrentDirectory();
// A descriptor of the current directory of the current drive (owned by the
// platform; valid until the next change), or -1.
int CurrentDirectoryDescriptor();
// The length of the current directory's DOS path (CurrentDirectory().size()).
std::size_t CurrentDirectoryLength();
// The current directory's own descriptor, with its device and inode, for a
// listing that reads it from the start, sparing the listing an opening of
// its own: only for a directory entered by one name below its parent and
// found searchable, and only once (an empty fd otherwise).
FreshDirectory FreshCurrentDirectory();
// A new descriptor of a DOS directory (resolved as ChangeDirectory would,
// nothing changed; "" is the current directory) and the length of its DOS
// path into *dosPathLength; empty on failure.
UniqueFd OpenDirectory(std::string_view path, std::size_t* dosPathLength);
// The full DOS path of a bare name in the current directory into a buffer:
// drive, colon, backslash, directories, name, in the host's case. False when
// the path would exceed the buffer or 255 bytes.
bool ExpandPath(std::string_view name, std::span<char> buffer);
// The host path of a DOS path (resolved case-insensitively, relative to the
// current directory of its drive), or nullopt when its drive is unmapped or a
// directory on the way does not resolve; *error, when given, says why
// (EACCES: a directory on the way may not be passed). A last name that does
// not exist is kept as written, so opening the result fails with ENOENT.
std::optional<std::string> HostPath(std::string_view dosPath, int* error = nullptr);
// The DOS path of a host path through the drive map (the longest matching
// root wins; links and `..` resolved as in the roots), or nullopt when it
// lies under no mapped drive.
std::optional<std::string> DosPath(std::string_view hostPath);
// Maps a drive letter to a host directory (used for the Windows directory).
void MapDrive(char letter, std::string_view hostRoot);
// Whether a letter is mapped.
bool IsDriveMapped(char letter);
// Reads SEEKPAD_DRIVES again and forgets every current directory (tests).
void ResetDrives();

}  // namespace platform
