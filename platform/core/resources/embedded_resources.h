#pragma once
// The files of resources/ as the build embedded them in the binary.

#include <optional>
#include <string_view>

namespace platform {

// The bytes of an embedded file by its name without folder ("seekpad.rc",
// case-insensitive), or nullopt when the build embedded no such file.
std::optional<std::string_view> EmbeddedResourceFile(std::string_view fileName);

}  // namespace platform
