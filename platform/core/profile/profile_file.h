#pragma once
// One profile (INI) file held in memory: looked up and updated as the Windows
// profile functions do, and written back with every line it did not change
// byte for byte.

#include <cstddef>
#include <cstdint>
#include <deque>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace platform {

// ASCII case-insensitive hashing and comparison of names.
struct NameHash {
  std::size_t operator()(std::string_view name) const;
};
struct NameEqual {
  bool operator()(std::string_view a, std::string_view b) const;
};

// The outcome of an update.
enum class ProfileUpdate { Refused, Unchanged, Changed };

// The lines of one profile file, indexed by section and key names.
class ProfileFile {
 public:
  // Parses the bytes of a file; any bytes are accepted (unreadable lines are
  // kept but cannot be looked up; Ctrl-Z bytes ending the file are in no line).
  explicit ProfileFile(std::string text = {});
  ProfileFile(const ProfileFile&) = delete;
  ProfileFile& operator=(const ProfileFile&) = delete;

  // The value of the first such key of the first such section, blanks trimmed
  // and one pair of matching quotes removed; nullopt when either is missing.
  std::optional<std::string> Value(std::string_view section, std::string_view key) const;
  // The value of a key that holds a command line (an association): as Value,
  // except that double quotes around the whole value stay when it holds
  // others, for then they group its first and last words.
  std::optional<std::string> CommandValue(std::string_view section, std::string_view key) const;
  // The key names of the first such section, in file order, each name once.
  std::vector<std::string_view> KeyNames(std::string_view section) const;
  // Sets a value so that it reads back exactly; refuses names and values that
  // cannot be written as one line.
  ProfileUpdate SetValue(std::string_view section, std::string_view key, std::string_view value);
  // The bytes of the file: the original bytes with the updated lines changed.
  std::string Serialise() const;

  // Whether a section, key and value can be stored so that they read back.
  static bool CanStore(std::string_view section, std::string_view key, std::string_view value);
  // The text written after `=` for a value (quoted when reading would alter it).
  static std::string EncodeValue(std::string_view value);

 private:
  enum class LineKind : std::uint8_t { Other, Section, Key };
  enum class LineEnd : std::uint8_t { None, Lf, CrLf };
  struct Line {
    // Without its line end; a run of other lines is one Line, with the ends
    // between them.
    std::string_view text;
    LineEnd end;
    LineKind kind;
  };
  struct Section {
    std::vector<Line> lines;  // the header first, except for the lines before any section
    std::size_t keyEnd = 0;   // index after the last key line
    // First key line of each name, built when the section is first searched.
    mutable std::unique_ptr<std::unordered_map<std::string_view, std::size_t, NameHash, NameEqual>>
        keys;
  };

  const Section* FindSection(std::string_view name) const;
  // The first key line of that name in the first section of that name, or null.
  const Line* FindKey(std::string_view section, std::string_view key) const;
  const std::unordered_map<std::string_view, std::size_t, NameHash, NameEqual>& KeyIndex(
      const Section& section) const;
  std::string_view Store(std::string text);
  void EndLastLine();

  std::string original_;
  std::size_t endMarks_ = 0;         // Ctrl-Z bytes that end original_, outside every line
  std::deque<std::string> written_;  // texts of changed and new lines (stable addresses)
  std::vector<Section> sections_;    // sections_[0] holds the lines before any section
  std::unordered_map<std::string_view, std::size_t, NameHash, NameEqual> sectionIndex_;
  LineEnd newLineEnd_ = LineEnd::Lf;
};

}  // namespace platform
