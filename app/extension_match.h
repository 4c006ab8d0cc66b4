#pragma once
// How a file name's extension is matched against the offered extensions:
// the scan's filter and the workers' copy of it split and compare alike.

#include <optional>
#include <string_view>

// The text after a name's last dot; a leading dot starts none.
std::optional<std::string_view> NameExtension(std::string_view name);
// Whether `text`, ASCII-upper-cased, equals `upper` byte for byte.
bool SameUpperCase(std::string_view text, std::string_view upper);
