// Looking up and updating one profile file's lines in memory.

#include "platform/core/profile/profile_file.h"

#include <cstring>

#include "platform/core/posix/ascii.h"

namespace platform {
namespace {

constexpr std::string_view ByteOrderMark = "\xEF\xBB\xBF";

bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\r'; }

std::string_view Trim(std::string_view text) {
  while (!text.empty() && IsBlank(text.front())) {
    text.remove_prefix(1);
  }
  while (!text.empty() && IsBlank(text.back())) {
    text.remove_suffix(1);
  }
  return text;
}

// The line without leading blanks and without a byte order mark (files
// written by some editors start with one, and it must not hide the first
// section).
std::string_view Body(std::string_view text) {
  if (text.starts_with(ByteOrderMark)) {
    text.remove_prefix(ByteOrderMark.size());
  }
  while (!text.empty() && IsBlank(text.front())) {
    text.remove_prefix(1);
  }
  return text;
}

// The last line of a run of lines held as one text.
std::string_view LastLineOf(std::string_view text) {
  std::size_t newline = text.rfind('\n');
  return newline == std::string_view::npos ? text : text.substr(newline + 1);
}

bool HasLineBreakOrNul(std::string_view text) {
  return text.find_first_of(std::string_view("\r\n\0", 3)) != std::string_view::npos;
}

// The section name of a header line, or nullopt when the line is none.
std::optional<std::string_view> SectionName(std::string_view text) {
  std::string_view body = Body(text);
  if (body.empty() || body.front() != '[') {
    return std::nullopt;
  }
  std::size_t close = body.find(']');
  if (close == std::string_view::npos) {
    return std::nullopt;
  }
  std::string_view name = body.substr(1, close - 1);
  if (name.find('\0') != std::string_view::npos) {
    return std::nullopt;
  }
  return Trim(name);
}

// The offset of the `=` of a key line, or npos when the line holds no key.
std::size_t KeySeparator(std::string_view text) {
  std::string_view body = Body(text);
  if (body.empty() || body.front() == ';' || body.front() == '[') {
    return std::string_view::npos;
  }
  if (text.find('\0') != std::string_view::npos) {
    return std::string_view::npos;
  }
  std::size_t equals = text.find('=');
  if (equals == std::string_view::npos) {
    return equals;
  }
  if (Trim(Body(text.substr(0, equals))).empty()) {
    return std::string_view::npos;
  }
  return equals;
}

std::string_view KeyName(std::string_view keyLine) {
  return Trim(Body(keyLine.substr(0, keyLine.find('='))));
}

// The value as written: the text after the key's "=", trimmed.
std::string_view RawValue(std::string_view keyLine) {
  return Trim(keyLine.substr(keyLine.find('=') + 1));
}

std::string DecodeValue(std::string_view keyLine) {
  std::string_view value = RawValue(keyLine);
  if (value.size() >= 2 && value.front() == value.back() &&
      (value.front() == '"' || value.front() == '\'')) {
    value = value.substr(1, value.size() - 2);
  }
  return std::string(value);
}

}  // namespace

std::size_t NameHash::operator()(std::string_view name) const {
  // FNV-1a over the lower-cased bytes.
  std::size_t hash = 14695981039346656037ULL;
  for (char c : name) {
    hash ^= static_cast<unsigned char>(AsciiLower(c));
    hash *= 1099511628211ULL;
  }
  return hash;
}

bool NameEqual::operator()(std::string_view a, std::string_view b) const {
  return EqualIgnoringAsciiCase(a, b);
}

ProfileFile::ProfileFile(std::string text) : original_(std::move(text)) {
  sections_.emplace_back();
  std::string_view rest = original_;
  // A file copied from DOS may end with its end-of-file mark, Control-Z: it
  // belongs to no line (and a rewrite leaves it out).
  if (!rest.empty() && rest.back() == '\x1a') {
    rest.remove_suffix(1);
  }
  bool endSeen = false;
  bool shadowed = false;  // Inside a repeated section.
  while (!rest.empty()) {
    std::size_t newline = rest.find('\n');
    Line line{rest, LineEnd::None, LineKind::Other};
    if (newline == std::string_view::npos) {
      rest = {};
    } else {
      line.text = rest.substr(0, newline);
      line.end = LineEnd::Lf;
      if (!line.text.empty() && line.text.back() == '\r') {
        line.text.remove_suffix(1);
        line.end = LineEnd::CrLf;
      }
      rest.remove_prefix(newline + 1);
      if (!endSeen) {
        newLineEnd_ = line.end;
      }
      endSeen = true;
    }
    if (std::optional<std::string_view> name = SectionName(line.text)) {
      // Only the first section of a name is ever searched or updated; a
      // later one is kept as text of the section before it.
      shadowed = !sectionIndex_.try_emplace(*name, sections_.size()).second;
      if (!shadowed) {
        line.kind = LineKind::Section;
        sections_.emplace_back();
      }
    } else if (!shadowed && KeySeparator(line.text) != std::string_view::npos) {
      line.kind = LineKind::Key;
    }
    Section& section = sections_.back();
    // Lines that are neither keys nor headers are only ever written back, so
    // a run of them is held as one: a file of millions of blank or junk
    // lines costs no more memory than its bytes.
    if (line.kind == LineKind::Other && !section.lines.empty() &&
        section.lines.back().kind == LineKind::Other) {
      Line& run = section.lines.back();
      run.text = std::string_view(
          run.text.data(),
          static_cast<std::size_t>(line.text.data() + line.text.size() - run.text.data()));
      run.end = line.end;
      continue;
    }
    section.lines.push_back(line);
    if (line.kind == LineKind::Key) {
      section.keyEnd = section.lines.size();
    }
    // A section's own header counts as its last key line until a key follows,
    // so new keys of an empty section go right below the header.
    if (line.kind == LineKind::Section) {
      section.keyEnd = 1;
    }
  }
}

const ProfileFile::Section* ProfileFile::FindSection(std::string_view name) const {
  auto found = sectionIndex_.find(Trim(name));
  return found == sectionIndex_.end() ? nullptr : &sections_[found->second];
}

const std::unordered_map<std::string_view, std::size_t, NameHash, NameEqual>& ProfileFile::KeyIndex(
    const Section& section) const {
  if (!section.keys) {
    section.keys =
        std::make_unique<std::unordered_map<std::string_view, std::size_t, NameHash, NameEqual>>();
    for (std::size_t i = 0; i < section.lines.size(); ++i) {
      if (section.lines[i].kind == LineKind::Key) {
        section.keys->try_emplace(KeyName(section.lines[i].text), i);
      }
    }
  }
  return *section.keys;
}

const ProfileFile::Line* ProfileFile::FindKey(std::string_view section,
                                              std::string_view key) const {
  const Section* found = FindSection(section);
  if (found == nullptr) {
    return nullptr;
  }
  const auto& keys = KeyIndex(*found);
  auto line = keys.find(Trim(key));
  return line == keys.end() ? nullptr : &found->lines[line->second];
}

std::optional<std::string> ProfileFile::Value(std::string_view section,
                                              std::string_view key) const {
  const Line* line = FindKey(section, key);
  if (line == nullptr) {
    return std::nullopt;
  }
  return DecodeValue(line->text);
}

std::optional<std::string> ProfileFile::WrittenValue(std::string_view section,
                                                     std::string_view key) const {
  const Line* line = FindKey(section, key);
  if (line == nullptr) {
    return std::nullopt;
  }
  return std::string(RawValue(line->text));
}

std::vector<std::string_view> ProfileFile::KeyNames(std::string_view section) const {
  std::vector<std::string_view> names;
  const Section* found = FindSection(section);
  if (found == nullptr) {
    return names;
  }
  const auto& keys = KeyIndex(*found);
  for (std::size_t i = 0; i < found->lines.size(); ++i) {
    if (found->lines[i].kind != LineKind::Key) {
      continue;
    }
    std::string_view name = KeyName(found->lines[i].text);
    // A later duplicate is shadowed by the first and is not offered again.
    if (keys.at(name) == i) {
      names.push_back(name);
    }
  }
  return names;
}

bool ProfileFile::CanStore(std::string_view section, std::string_view key, std::string_view value) {
  std::string_view sectionName = Trim(section);
  std::string_view keyName = Trim(key);
  if (sectionName.empty() || HasLineBreakOrNul(section) ||
      section.find(']') != std::string_view::npos) {
    return false;
  }
  // A key must not read back as a comment, a section header or another key.
  if (keyName.empty() || HasLineBreakOrNul(key) || key.find('=') != std::string_view::npos ||
      keyName.front() == ';' || keyName.front() == '[' || keyName.starts_with(ByteOrderMark)) {
    return false;
  }
  return !HasLineBreakOrNul(value);
}

std::string ProfileFile::EncodeValue(std::string_view value) {
  bool blankEdge = !value.empty() && (IsBlank(value.front()) || IsBlank(value.back()));
  bool quotedLook = value.size() >= 2 && value.front() == value.back() &&
                    (value.front() == '"' || value.front() == '\'');
  if (!blankEdge && !quotedLook) {
    return std::string(value);
  }
  std::string quoted;
  quoted.reserve(value.size() + 2);
  quoted += '"';
  quoted += value;
  quoted += '"';
  return quoted;
}

std::string_view ProfileFile::Store(std::string text) {
  written_.push_back(std::move(text));
  return written_.back();
}

void ProfileFile::EndLastLine() {
  for (auto section = sections_.rbegin(); section != sections_.rend(); ++section) {
    if (section->lines.empty()) {
      continue;
    }
    if (section->lines.back().end == LineEnd::None) {
      section->lines.back().end = newLineEnd_;
    }
    return;
  }
}

ProfileUpdate ProfileFile::SetValue(std::string_view section, std::string_view key,
                                    std::string_view value) {
  if (!CanStore(section, key, value)) {
    return ProfileUpdate::Refused;
  }
  std::string_view sectionName = Trim(section);
  std::string_view keyName = Trim(key);

  auto foundSection = sectionIndex_.find(sectionName);
  if (foundSection == sectionIndex_.end()) {
    EndLastLine();
    // A blank line keeps the new section apart from the text before it.
    Section& last = sections_.back();
    if (!last.lines.empty() && !Trim(LastLineOf(last.lines.back().text)).empty()) {
      last.lines.push_back(Line{Store({}), newLineEnd_, LineKind::Other});
    }
    std::string_view header = Store("[" + std::string(sectionName) + "]");
    Section added;
    added.lines.push_back(Line{header, newLineEnd_, LineKind::Section});
    added.keyEnd = 1;
    sections_.push_back(std::move(added));
    sectionIndex_.try_emplace(header.substr(1, sectionName.size()), sections_.size() - 1);
    foundSection = sectionIndex_.find(sectionName);
  }

  Section& target = sections_[foundSection->second];
  KeyIndex(target);
  auto& keys = *target.keys;
  if (auto foundKey = keys.find(keyName); foundKey != keys.end()) {
    Line& line = target.lines[foundKey->second];
    if (DecodeValue(line.text) == value) {
      return ProfileUpdate::Unchanged;
    }
    // The file's spelling of the key, and everything up to its `=`, stays.
    std::string text(line.text.substr(0, line.text.find('=') + 1));
    text += EncodeValue(value);
    line.text = Store(std::move(text));
    return ProfileUpdate::Changed;
  }

  std::size_t at = target.keyEnd;
  // Only the file's last line can lack a line end; the new line goes below it.
  if (target.lines[at - 1].end == LineEnd::None) {
    target.lines[at - 1].end = newLineEnd_;
  }
  std::string text(keyName);
  text += '=';
  text += EncodeValue(value);
  std::string_view stored = Store(std::move(text));
  target.lines.insert(target.lines.begin() + static_cast<std::ptrdiff_t>(at),
                      Line{stored, newLineEnd_, LineKind::Key});
  // Only non-key lines follow the insertion point, so no indexed key moves.
  keys.try_emplace(stored.substr(0, keyName.size()), at);
  target.keyEnd = at + 1;
  return ProfileUpdate::Changed;
}

std::string ProfileFile::Serialise() const {
  std::size_t size = 0;
  for (const Section& section : sections_) {
    for (const Line& line : section.lines) {
      size += line.text.size() + 2;
    }
  }
  std::string bytes;
  bytes.reserve(size);
  for (const Section& section : sections_) {
    for (const Line& line : section.lines) {
      bytes += line.text;
      if (line.end == LineEnd::Lf) {
        bytes += '\n';
      }
      if (line.end == LineEnd::CrLf) {
        bytes += "\r\n";
      }
    }
  }
  return bytes;
}

}  // namespace platform
