// Splitting, joining and matching DOS path texts.

#include "platform/core/disk/dos_path.h"

namespace platform {

bool HasAsciiLetter(std::string_view text) {
  for (char c : text) {
    if (AsciiUpper(c) != AsciiLower(c)) {
      return true;
    }
  }
  return false;
}

char DriveLetterOf(std::string_view path) {
  if (path.size() < 2 || path[1] != ':') {
    return 0;
  }
  char letter = AsciiUpper(path[0]);
  return (letter >= 'A' && letter <= 'Z') ? letter : 0;
}

bool IsBareName(std::string_view name) {
  if (name.empty() || name == "." || name == "..") {
    return false;
  }
  for (char c : name) {
    if (IsSeparator(c)) {
      return false;
    }
  }
  return DriveLetterOf(name) == 0;
}

namespace {

// Classic wildcard matching with backtracking to the latest star: linear in
// practice, never exponential.
bool MatchesWildcards(std::string_view name, std::string_view pattern) {
  std::size_t n = 0;
  std::size_t p = 0;
  std::size_t starPattern = std::string_view::npos;
  std::size_t starName = 0;
  while (n < name.size()) {
    if (p < pattern.size() && pattern[p] == '*') {
      starPattern = p++;
      starName = n;
    } else if (p < pattern.size() &&
               (pattern[p] == '?' || AsciiUpper(pattern[p]) == AsciiUpper(name[n]))) {
      ++p;
      ++n;
    } else if (starPattern != std::string_view::npos) {
      p = starPattern + 1;
      n = ++starName;
    } else {
      return false;
    }
  }
  while (p < pattern.size() && pattern[p] == '*') {
    ++p;
  }
  return p == pattern.size();
}

}  // namespace

bool MatchesPattern(std::string_view name, std::string_view pattern) {
  if (pattern == "*.*" || pattern == "*") {
    return true;
  }
  if (MatchesWildcards(name, pattern)) {
    return true;
  }
  // As on DOS, a name without a dot has an empty extension that ".*" matches.
  if (pattern.size() >= 2 && pattern.substr(pattern.size() - 2) == ".*" &&
      name.find('.') == std::string_view::npos) {
    return MatchesWildcards(name, pattern.substr(0, pattern.size() - 2));
  }
  return false;
}

void SplitPath(std::string_view path, std::string* directory, std::string* baseName,
               std::string* extension) {
  std::size_t nameStart = 0;
  for (std::size_t i = 0; i < path.size(); ++i) {
    if (IsSeparator(path[i]) || (i == 1 && path[i] == ':')) {
      nameStart = i + 1;
    }
  }
  std::string_view name = path.substr(nameStart);
  std::size_t dot = name.rfind('.');
  // A leading dot starts no extension; "." and ".." are names, not extensions.
  if (dot == std::string_view::npos || dot == 0 || name == "..") {
    dot = name.size();
  }
  if (directory != nullptr) {
    directory->assign(path.substr(0, nameStart));
  }
  if (baseName != nullptr) {
    baseName->assign(name.substr(0, dot));
  }
  if (extension != nullptr) {
    extension->assign(name.substr(dot));
  }
}

void AppendFoldedComponents(std::string* base, std::size_t rootLength, char separator,
                            std::string_view path) {
  PathComponents components(path);
  std::string_view component;
  while (components.Next(&component)) {
    if (component == ".") {
      continue;
    }
    if (component == "..") {
      if (base->size() > rootLength) {
        std::size_t cut = base->rfind(separator);
        base->resize(cut == std::string::npos || cut < rootLength ? rootLength : cut);
      }
      continue;
    }
    if (base->size() != rootLength) {
      base->push_back(separator);
    }
    base->append(component);
  }
}

bool PathComponents::Next(std::string_view* component) {
  std::size_t start = 0;
  while (start < rest_.size() && IsSeparator(rest_[start])) {
    ++start;
  }
  if (start == rest_.size()) {
    rest_ = {};
    return false;
  }
  std::size_t end = start;
  while (end < rest_.size() && !IsSeparator(rest_[end])) {
    ++end;
  }
  *component = rest_.substr(start, end - start);
  rest_ = rest_.substr(end);
  return true;
}

}  // namespace platform
