#pragma once
// The extension filter, one rule for the scan's ExtensionWanted and for the
// look-ahead's workers, which ask it of the boxes ticked as the Find began.

#include <optional>
#include <span>
#include <string_view>
#include <vector>

class MainWindow;

// The text after a name's last dot; a leading dot starts none.
std::optional<std::string_view> NameExtension(std::string_view name);
// Whether a name's extension is one of `offered`, ASCII case ignored.
bool ExtensionAmong(std::string_view name, std::span<const std::string_view> offered);
// The extensions whose boxes are ticked now; they point into ExtensionKeys,
// which nothing changes while a scan runs.
std::vector<std::string_view> TickedExtensions(const MainWindow& window);
