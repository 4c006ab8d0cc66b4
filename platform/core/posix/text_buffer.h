#pragma once
// Copying a text into a caller's buffer as the window system does: cut to the
// buffer's size minus one and NUL-terminated.

#include <algorithm>
#include <cstring>
#include <span>
#include <string_view>

namespace platform {

// Returns the number of bytes copied before the NUL (0 for an empty buffer).
inline int CopyToBuffer(std::string_view text, std::span<char> buffer) {
  if (buffer.empty()) {
    return 0;
  }
  const std::size_t length = std::min(text.size(), buffer.size() - 1);
  std::memcpy(buffer.data(), text.data(), length);
  buffer[length] = '\0';
  return static_cast<int>(length);
}

}  // namespace platform
