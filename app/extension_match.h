#pragma once
// Where a file name's extension starts, for the scan's filter and the
// workers' copy of it alike; both compare it with EqualIgnoringAsciiCase.

#include <optional>
#include <string_view>

// The text after a name's last dot; a leading dot starts none.
std::optional<std::string_view> NameExtension(std::string_view name);
