#pragma once
// The case-insensitive name lookup of DOS paths on a host whose names keep
// their case: the exact name when it exists, else the byte-smallest name that
// equals it but for ASCII case, so the lookup is the same on every run.

#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "platform/core/posix/posix_io.h"

namespace platform {

// Tries one spelling of a name (opens it, looks at it); false, with errno
// set, when that spelling cannot be taken (ENOENT: it does not exist).
using NameTaker = std::function<bool(const std::string& spelling)>;

// The spelling of `name` that an entry of the directory open as `directory`
// has: the exact name when `take` accepts it; when it does not exist (errno
// ENOENT), every name of the directory equal to it but for ASCII case, the
// byte-smallest first, until `take` accepts one. The directory's read
// position is left alone. Nullopt with errno set when no spelling was taken
// (ENOENT when none exists).
std::optional<std::string> FindNameIgnoringCase(int directory, std::string_view name,
                                                const NameTaker& take);
// Opens a name of a directory with `flags`, its spelling found as above (the
// first spelling that opens), into *found; empty, with errno set, when none opens.
UniqueFd OpenIgnoringCase(int directory, std::string_view name, int flags, std::string* found);
// The spelling of `name` in the directory open as `directory`, or in a host
// directory, as above, whatever the entry is (a dangling link too); the name
// as given when no entry has it.
std::string SpellingIn(int directory, std::string_view name);
std::string SpellingIn(const std::string& hostDirectory, std::string_view name);

}  // namespace platform
