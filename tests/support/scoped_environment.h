#pragma once
// Sets or unsets environment variables for one scope and puts the old values
// back.

#include <stdlib.h>

#include <optional>
#include <string>
#include <utility>
#include <vector>

class ScopedEnvironment {
 public:
  ScopedEnvironment() = default;
  // Sets one variable for the scope.
  ScopedEnvironment(const std::string& name, const std::string& value) { Set(name, value); }
  ~ScopedEnvironment() { Restore(); }
  ScopedEnvironment(const ScopedEnvironment&) = delete;
  ScopedEnvironment& operator=(const ScopedEnvironment&) = delete;

  // Sets a variable, or unsets it when `value` is nullopt. The value it had
  // before its first change here is the one put back.
  void Set(const std::string& name, const std::optional<std::string>& value) {
    bool isSaved = false;
    for (const auto& [savedName, savedValue] : saved_) {
      isSaved = isSaved || savedName == name;
    }
    if (!isSaved) {
      const char* old = getenv(name.c_str());
      saved_.emplace_back(name, old != nullptr ? std::optional<std::string>(old) : std::nullopt);
    }
    Apply(name, value);
  }

  // Puts the old values back now, rather than at the end of the scope.
  void Restore() {
    for (auto at = saved_.rbegin(); at != saved_.rend(); ++at) {
      Apply(at->first, at->second);
    }
    saved_.clear();
  }

 private:
  static void Apply(const std::string& name, const std::optional<std::string>& value) {
    if (value) {
      setenv(name.c_str(), value->c_str(), 1);
    } else {
      unsetenv(name.c_str());
    }
  }

  std::vector<std::pair<std::string, std::optional<std::string>>> saved_;
};
