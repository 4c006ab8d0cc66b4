// Feeds arbitrary bytes to the resource-script parser as the script, with the
// shipped style header and icon available to it. The parser must never crash,
// hang or read out of bounds, and every failure must name a line.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <optional>
#include <string>
#include <string_view>

#include "platform/core/resources/dialog_template.h"
#include "platform/core/resources/embedded_resources.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::string_view script(reinterpret_cast<const char*>(data), size);
  auto load = [](std::string_view name) -> std::optional<std::string> {
    if (auto file = platform::EmbeddedResourceFile(name)) {
      return std::string(*file);
    }
    return std::nullopt;
  };
  platform::ParseResult result = platform::ParseResourceScript("fuzz.rc", script, load);
  if (!result.resources) {
    // A failure is reported as "fuzz.rc:LINE: ..." (or the included file's name).
    if (result.error.empty() || result.error.find(':') == std::string::npos) {
      std::abort();
    }
  }
  return 0;
}
