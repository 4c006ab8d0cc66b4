// Feeds arbitrary bytes to the profile file model as a file's contents, then
// looks up, updates and writes it back. Checks the properties the settings
// rely on: an untouched file is written back byte for byte, a stored value
// reads back exactly (also after a re-read of the written bytes), and no
// update touches another section's value.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "platform/core/profile/profile_file.h"

namespace {

void Check(bool condition) {
  if (!condition) {
    std::abort();
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);

  {
    platform::ProfileFile untouched(text);
    Check(untouched.Serialise() == text);
  }

  // The last bytes of the input choose the section, key and value of an update.
  const std::size_t tail = size < 24 ? size : 24;
  const std::string_view piece(text.data() + size - tail, tail);
  const std::string_view section = piece.substr(0, tail / 3);
  const std::string_view key = piece.substr(tail / 3, tail / 3);
  const std::string_view value = piece.substr(2 * (tail / 3));

  platform::ProfileFile file(text);
  for (const auto name : file.KeyNames(section)) {
    (void)file.Value(section, name);
    (void)file.CommandValue(section, name);
  }
  const auto otherBefore = file.Value("Options", "SearchText");

  const platform::ProfileUpdate update = file.SetValue(section, key, value);
  Check((update == platform::ProfileUpdate::Refused) ==
        !platform::ProfileFile::CanStore(section, key, value));
  if (update == platform::ProfileUpdate::Refused) {
    return 0;
  }

  Check(file.Value(section, key) == std::string(value));
  const std::string written = file.Serialise();
  platform::ProfileFile reread(written);
  Check(reread.Value(section, key) == std::string(value));

  if (!platform::NameEqual{}(section, "Options")) {
    Check(reread.Value("Options", "SearchText") == otherBefore);
  }
  return 0;
}
