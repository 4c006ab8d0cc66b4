// Reading SEEKPAD_DRIVES and translating paths between drives and host.

#include "platform/core/disk/drive_map.h"

#include <array>
#include <climits>
#include <cstdio>
#include <cstdlib>

#include "platform/core/disk/dos_path.h"
#include "platform/core/posix/ascii.h"
#include "platform/core/posix/home_directory.h"

namespace platform {

namespace {

// The index of an upper-case letter, or -1.
int IndexOf(char letter) { return (letter >= 'A' && letter <= 'Z') ? letter - 'A' : -1; }

// An absolute host path as the system resolves it (links and `..`), or
// folded on the text when it does not exist, so that roots and the paths
// matched against them are spelt one way.
std::string ResolvedPath(std::string_view path) {
  std::array<char, PATH_MAX> resolved{};
  if (realpath(std::string(path).c_str(), resolved.data()) != nullptr) {
    return resolved.data();
  }
  std::string folded(1, '/');
  AppendFoldedComponents(&folded, 1, '/', path);
  return folded;
}

}  // namespace

DriveMap DriveMap::FromEnvironment() {
  const char* text = std::getenv("SEEKPAD_DRIVES");
  if (text != nullptr && *text != '\0') {
    // With no entry usable the default map stands in.
    DriveMap map = Parse(text);
    for (const std::string& root : map.roots_) {
      if (!root.empty()) {
        return map;
      }
    }
  }
  DriveMap map;
  map.Map('C', HomeDirectory());
  map.Map('Z', "/");
  return map;
}

DriveMap DriveMap::Parse(std::string_view text) {
  DriveMap map;
  while (!text.empty()) {
    std::size_t end = text.find(';');
    std::string_view entry = text.substr(0, end);
    text = end == std::string_view::npos ? std::string_view() : text.substr(end + 1);
    if (entry.empty()) {
      continue;
    }
    // Letter, '=', absolute host path.
    const char letter = AsciiUpper(entry[0]);
    if (entry.size() < 3 || entry[1] != '=' || entry[2] != '/' || IndexOf(letter) < 0) {
      std::fprintf(stderr,
                   "seekpad: SEEKPAD_DRIVES entry \"%.*s\" left out: not a letter, '=' and an "
                   "absolute path\n",
                   static_cast<int>(entry.size()), entry.data());
      continue;
    }
    map.Map(letter, entry.substr(2));
  }
  return map;
}

const std::string& DriveMap::Root(char letter) const {
  return roots_[static_cast<std::size_t>(IndexOf(letter))];
}

bool DriveMap::IsMapped(char letter) const {
  int index = IndexOf(AsciiUpper(letter));
  return index >= 0 && !roots_[static_cast<std::size_t>(index)].empty();
}

void DriveMap::Map(char letter, std::string_view hostRoot) {
  std::string& root = roots_[static_cast<std::size_t>(IndexOf(letter))];
  // Resolved once, here; kept without trailing slashes, except "/" itself.
  root = hostRoot.empty() ? std::string() : ResolvedPath(hostRoot);
}

char DriveMap::StartDrive() const {
  if (IsMapped('C')) {
    return 'C';
  }
  for (std::size_t i = 0; i < roots_.size(); ++i) {
    if (!roots_[i].empty()) {
      return static_cast<char>('A' + i);
    }
  }
  return 'C';
}

std::optional<std::string> DriveMap::DosPathOf(std::string_view hostPath) const {
  if (hostPath.empty() || hostPath.front() != '/') {
    return std::nullopt;
  }
  // Resolved as the roots were, so a path through a link still lies on its drive.
  const std::string normal = ResolvedPath(hostPath);

  int best = -1;
  std::size_t bestLength = 0;
  for (std::size_t i = 0; i < roots_.size(); ++i) {
    const std::string& root = roots_[i];
    if (root.empty()) {
      continue;
    }
    bool inside = root == "/" || normal == root ||
                  (normal.size() > root.size() && normal.compare(0, root.size(), root) == 0 &&
                   normal[root.size()] == '/');
    if (inside && (best < 0 || root.size() > bestLength)) {
      best = static_cast<int>(i);
      bestLength = root.size();
    }
  }
  if (best < 0) {
    return std::nullopt;
  }
  std::string result = std::string(1, static_cast<char>('A' + best)) + ":\\";
  std::string_view rest = std::string_view(normal).substr(bestLength);
  if (!rest.empty() && rest.front() == '/') {
    rest.remove_prefix(1);
  }
  for (char c : rest) {
    result.push_back(c == '/' ? '\\' : c);
  }
  return result;
}

std::string DriveMap::HostPathOf(std::string_view dosPath) const {
  std::string host = Root(dosPath.front());
  std::string_view rest = dosPath.substr(3);
  if (rest.empty()) {
    return host;
  }
  if (host != "/") {
    host.push_back('/');
  }
  for (char c : rest) {
    host.push_back(c == '\\' ? '/' : c);
  }
  return host;
}

}  // namespace platform
