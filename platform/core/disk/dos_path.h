#pragma once
// Text rules of DOS paths on this host: separators, drive letters,
// wildcard patterns. Pure functions over bytes.

#include <cstddef>
#include <string>
#include <string_view>

#include "platform/core/posix/ascii.h"

namespace platform {

// The longest full path the platform hands out, in bytes.
inline constexpr std::size_t MaxPathLength = 255;

// Whether a byte separates path components (`\` or `/`).
inline bool IsSeparator(char c) { return c == '\\' || c == '/'; }
// The length of the DOS path of a name in a directory whose DOS path is
// `parentLength` long: a root ("C:\") takes no separator after it.
inline std::size_t ChildPathLength(std::size_t parentLength, std::size_t nameLength) {
  return parentLength + (parentLength == 3 ? 0 : 1) + nameLength;
}
// Whether a text holds an ASCII letter (only then can a case-insensitive lookup differ).
bool HasAsciiLetter(std::string_view text);
// The upper-case drive letter a path starts with ("d:\x" gives 'D'), or 0.
char DriveLetterOf(std::string_view path);
// Whether a name is a bare name: no separator, no drive, not "." or "..".
bool IsBareName(std::string_view name);
// Whether a name matches a DOS wildcard pattern (`*`, `?`, ASCII case folded);
// "*.*" and "*" match every name, and "X.*" also matches "X" without a dot.
bool MatchesPattern(std::string_view name, std::string_view pattern);
// Splits a path into directory, base name and extension (with its dot; the
// text after the last dot of the name, a leading dot starts none).
void SplitPath(std::string_view path, std::string* directory, std::string* baseName,
               std::string* extension);
// Appends the components of `path` to `base`, a path whose first `rootLength`
// bytes are its root ("C:\" or "/"), with `separator` between them, folding
// "." and ".." on the text alone: ".." drops the last component, never the
// root, and no link is followed.
void AppendFoldedComponents(std::string* base, std::size_t rootLength, char separator,
                            std::string_view path);

// Cuts a path into its components, one at a time, skipping empty ones.
class PathComponents {
 public:
  explicit PathComponents(std::string_view path) : rest_(path) {}
  // The next component, or false when none is left.
  bool Next(std::string_view* component);

 private:
  std::string_view rest_;
};

}  // namespace platform
