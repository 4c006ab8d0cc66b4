#pragma once
// Profile services: WIN.INI and private settings files, with the behaviour of
// the Windows profile functions. Plain C++ over POSIX.

#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace platform {

// With a key: copies the key's value (or the default when the section or key
// is missing) into the buffer, cut to size - 1 bytes, NUL-terminated; returns
// its length. With no key: copies the section's key names, each ended by a
// NUL, the list ended by one more, cut to the buffer; returns the count of
// bytes copied without the final NUL.
int GetProfileString(std::string_view section, std::optional<std::string_view> key,
                     std::string_view defaultValue, std::span<char> buffer);
int GetPrivateProfileString(std::string_view section, std::optional<std::string_view> key,
                            std::string_view defaultValue, std::span<char> buffer,
                            std::string_view fileName);
// The whole value of a WIN.INI key as it is written (no buffer limit, quotes
// kept: they group an association's words, but a value wholly in one pair of
// double quotes loses that pair), or nullopt when the section or key is
// missing; the shell's association lookup.
std::optional<std::string> ProfileValue(std::string_view section, std::string_view key);
// Creates the section and key as needed and replaces the value in memory at
// once; the file follows at the next FlushProfiles. False when refused (a
// line break in a name or value).
bool WriteProfileString(std::string_view section, std::string_view key, std::string_view value);
bool WritePrivateProfileString(std::string_view section, std::string_view key,
                               std::string_view value, std::string_view fileName);
// Writes every changed profile to its file, atomically; called by the message
// loop after each dispatch and before the process exits.
void FlushProfiles();
// Forgets every cached profile and the Windows directory (tests change the
// environment between cases).
void ResetProfiles();

}  // namespace platform
