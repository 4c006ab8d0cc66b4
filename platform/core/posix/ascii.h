#pragma once
// ASCII case folding and comparison, the one home of the rule that names,
// keys and extensions match whatever the case of their ASCII letters. Bytes
// outside A-Z and a-z are never changed, so UTF-8 names pass untouched.

#include <algorithm>
#include <cstddef>
#include <string>
#include <string_view>

namespace platform {

// The upper case of an ASCII letter; every other byte stays.
constexpr char AsciiUpper(char c) {
  return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c;
}
// The lower case of an ASCII letter; every other byte stays.
constexpr char AsciiLower(char c) {
  return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
}
// A text with its ASCII letters upper-cased.
inline std::string AsciiUpper(std::string_view text) {
  std::string result(text);
  for (char& c : result) {
    c = AsciiUpper(c);
  }
  return result;
}
// Whether two texts are equal when ASCII letters are folded.
constexpr bool EqualIgnoringAsciiCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) {
    return false;
  }
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (AsciiUpper(a[i]) != AsciiUpper(b[i])) {
      return false;
    }
  }
  return true;
}
// Whether `a` orders before `b` when ASCII letters are folded to lower case
// (so '_' sorts before the letters; bytes compared unsigned, a prefix first).
constexpr bool LessIgnoringAsciiCase(std::string_view a, std::string_view b) {
  return std::lexicographical_compare(a.begin(), a.end(), b.begin(), b.end(), [](char x, char y) {
    return static_cast<unsigned char>(AsciiLower(x)) < static_cast<unsigned char>(AsciiLower(y));
  });
}

}  // namespace platform
