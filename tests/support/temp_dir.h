#pragma once
// A temporary directory, removed with everything in it when it goes.

#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>
#include <system_error>

class TempDir {
 public:
  explicit TempDir(std::string_view prefix = "seekpad-test") {
    std::string pattern =
        (std::filesystem::temp_directory_path() / (std::string(prefix) + "-XXXXXX")).string();
    if (mkdtemp(pattern.data()) != nullptr) {
      path_ = pattern;
    }
  }
  ~TempDir() {
    if (path_.empty()) {
      return;
    }
    std::error_code ignored;
    // Permissions a test took away must not stop the clean-up.
    for (auto it = std::filesystem::recursive_directory_iterator(
             path_, std::filesystem::directory_options::skip_permission_denied, ignored);
         it != std::filesystem::recursive_directory_iterator(); it.increment(ignored)) {
      if (it->is_directory(ignored) && !it->is_symlink(ignored)) {
        std::filesystem::permissions(it->path(), std::filesystem::perms::owner_all,
                                     std::filesystem::perm_options::add, ignored);
      }
    }
    std::filesystem::remove_all(path_, ignored);
  }
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;

  const std::string& Path() const { return path_; }
  std::string operator/(std::string_view name) const { return path_ + "/" + std::string(name); }

  // Writes a file (creating its directories) and returns its path.
  std::string Write(std::string_view relative, std::string_view contents) const {
    std::filesystem::path p = std::filesystem::path(path_) / std::string(relative);
    std::filesystem::create_directories(p.parent_path());
    std::ofstream(p, std::ios::binary) << contents;
    return p.string();
  }
  // Creates a directory (and its parents) and returns its path.
  std::string MakeDirectory(std::string_view relative) const {
    std::filesystem::path p = std::filesystem::path(path_) / std::string(relative);
    std::filesystem::create_directories(p);
    return p.string();
  }

 private:
  std::string path_;
};
