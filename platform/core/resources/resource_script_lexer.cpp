// Resource-script tokens: names, numbers, quoted texts, punctuation and the
// '#' of directive lines; C and C++ comments are blanks.

#include "platform/core/resources/resource_script_lexer.h"

#include <cstdio>

#include "platform/core/posix/ascii.h"

namespace platform {
namespace {

// Plain range tests do not depend on the locale and, unlike isalpha, are well defined for bytes
// above 0x7F that arrive as negative char values.
bool IsNameStart(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_'; }

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

bool IsNameChar(char c) { return IsNameStart(c) || IsDigit(c); }

// The run of name characters at `position`, which moves past it.
std::string TakeName(std::string_view text, std::size_t& position) {
  const std::size_t start = position;
  while (position < text.size() && IsNameChar(text[position])) {
    ++position;
  }
  return std::string(text.substr(start, position - start));
}

// Gives 0 to 15, or -1 for any other character. ParseNumberText compares the result with its base,
// so decimal needs no test of its own: 'a' gives 10, which base 10 refuses.
int HexDigit(char c) {
  if (IsDigit(c)) {
    return c - '0';
  }
  if (c >= 'a' && c <= 'f') {
    return c - 'a' + 10;
  }
  if (c >= 'A' && c <= 'F') {
    return c - 'A' + 10;
  }
  return -1;
}

// A number as C writes it, hexadecimal after 0x, with at most two of the
// suffixes L and U; it must fit 32 bits.
bool ParseNumberText(std::string_view text, std::uint32_t& value) {
  // Suffixes come off before the digits are read: 0x10UL loses L, then U, and leaves 0x10. A third
  // suffix letter stays in the text and is refused below as a digit.
  for (int i = 0; i < 2 && !text.empty(); ++i) {
    const char last = text.back();
    if (last == 'L' || last == 'l' || last == 'U' || last == 'u') {
      text.remove_suffix(1);
    }
  }
  unsigned base = 10;
  // The prefix counts only with something after it; a bare 0x stays in base 10 and fails at the x.
  if (text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X')) {
    base = 16;
    text.remove_prefix(2);
  }
  if (text.empty()) {
    return false;
  }
  std::uint64_t number = 0;
  for (char c : text) {
    const int digit = HexDigit(c);
    if (digit < 0 || static_cast<unsigned>(digit) >= base) {
      return false;
    }
    number = number * base + static_cast<unsigned>(digit);
    // Testing after each digit keeps the number within 32 bits before the next step, so the 64-bit
    // product cannot overflow. 4294967295 passes and 4294967296 is refused.
    if (number > 0xFFFFFFFFu) {
      return false;
    }
  }
  value = static_cast<std::uint32_t>(number);
  return true;
}

}  // namespace

std::string Describe(const Token& token) {
  switch (token.kind) {
    case TokenKind::String:
      return "\"" + token.text + "\"";
    case TokenKind::EndOfLine:
      return "end of line";
    case TokenKind::EndOfFile:
      return "end of file";
    case TokenKind::Directive:
      return "'#" + token.text + "'";
    default:
      return "'" + token.text + "'";
  }
}

bool SameResourceName(std::string_view a, std::string_view b) {
  return EqualIgnoringAsciiCase(a, b);
}

Lexer::Lexer(const std::string* fileName, std::string_view text)
    : fileName_(fileName), text_(text) {}

// Returns false so that a caller can report and give up in one return statement.
bool Lexer::Fail(int line, const std::string& message, std::string& error) const {
  error = *fileName_ + ":" + std::to_string(line) + ": " + message;
  return false;
}

// The loop drops blanks and comments until a token starts; then the first character decides the
// kind. Position, line and line-start state carry over between calls, so the caller may switch
// lineOnly from one token to the next.
bool Lexer::Next(Token& token, bool lineOnly, std::string& error) {
  token = Token();
  token.file = fileName_;
  while (position_ < text_.size()) {
    const char c = text_[position_];
    // The zero past the end lets the two-character tests below do without a bounds check.
    const char next = position_ + 1 < text_.size() ? text_[position_ + 1] : '\0';
    if (c == '\n') {
      // Taken before the count goes up, so an EndOfLine token carries the line it ends, not the
      // one after.
      token.line = line_;
      ++line_;
      ++position_;
      atLineStart_ = true;
      if (lineOnly) {
        token.kind = TokenKind::EndOfLine;
        return true;
      }
    } else if (c == ' ' || c == '\t' || c == '\r' || c == '\f' || c == '\v') {
      ++position_;
    } else if (c == '/' && next == '/') {
      // Stops in front of the newline, so the branch above still counts it and can end a
      // directive's line.
      while (position_ < text_.size() && text_[position_] != '\n') {
        ++position_;
      }
    } else if (c == '/' && next == '*') {
      const std::size_t end = text_.find("*/", position_ + 2);
      if (end == std::string_view::npos) {
        return Fail(line_, "unterminated comment", error);
      }
      // Newlines inside the comment count for messages but give no EndOfLine and leave
      // atLineStart_ alone, so a directive's line continues after a block comment that spans
      // lines.
      for (std::size_t i = position_; i < end; ++i) {
        line_ += text_[i] == '\n' ? 1 : 0;
      }
      position_ = end + 2;
    } else {
      break;
    }
  }
  token.line = line_;
  if (position_ >= text_.size()) {
    // A directive on a last line without a newline still gets its EndOfLine; a later call without
    // lineOnly then gives EndOfFile.
    token.kind = lineOnly ? TokenKind::EndOfLine : TokenKind::EndOfFile;
    return true;
  }

  // Blanks and comments before the '#' do not clear the flag, so an indented directive counts.
  // After any other token on the line it is clear, and '#' ends up as an unexpected character.
  const bool lineStart = atLineStart_;
  atLineStart_ = false;
  const char c = text_[position_];
  if (c == '#' && lineStart) {
    ++position_;
    while (position_ < text_.size() && (text_[position_] == ' ' || text_[position_] == '\t')) {
      ++position_;
    }
    token.kind = TokenKind::Directive;
    token.text = TakeName(text_, position_);
    return !token.text.empty() || Fail(token.line, "'#' without a directive", error);
  }
  if (c == '"') {
    return ReadString(token, error);
  }
  if (IsDigit(c)) {
    return ReadNumber(token, error);
  }
  if (IsNameStart(c)) {
    token.kind = TokenKind::Name;
    token.text = TakeName(text_, position_);
    return true;
  }
  if (std::string_view(",|(){}+-~").find(c) != std::string_view::npos) {
    ++position_;
    token.kind = TokenKind::Punct;
    token.text = std::string(1, c);
    return true;
  }
  // Without the cast, a byte such as 0xE9 could be negative and print as FFFFFFE9 instead of E9.
  const auto byte = static_cast<unsigned char>(c);
  if (byte >= 0x21 && byte < 0x7F) {
    return Fail(line_, std::string("unexpected character '") + c + "'", error);
  }
  char hex[8];
  std::snprintf(hex, sizeof hex, "0x%02X", byte);
  return Fail(line_, std::string("unexpected byte ") + hex, error);
}

// A quoted text: "" stands for one quote, and the backslash escapes a
// resource compiler knows are resolved; it must end on its own line.
bool Lexer::ReadString(Token& token, std::string& error) {
  token.kind = TokenKind::String;
  ++position_;
  while (true) {
    if (position_ >= text_.size() || text_[position_] == '\n') {
      return Fail(token.line, "unterminated string", error);
    }
    const char c = text_[position_];
    const char next = position_ + 1 < text_.size() ? text_[position_ + 1] : '\0';
    // Must come before the test for a closing quote, or a doubled quote would end the text: "a""b"
    // gives a"b.
    if (c == '"' && next == '"') {
      token.text += '"';
      position_ += 2;
    } else if (c == '"') {
      ++position_;
      return true;
    } else if (c == '\\' && (next == 'n' || next == 't' || next == 'r' || next == '\\')) {
      // Other backslashes fall to the last branch and stay in the text: \q keeps both characters.
      token.text += next == 'n' ? '\n' : next == 't' ? '\t' : next == 'r' ? '\r' : '\\';
      position_ += 2;
    } else {
      token.text += c;
      ++position_;
    }
  }
}

// Takes the whole run of name characters first, so 12abc is one bad number rather than 12 followed
// by a name. A sign is never part of it; '-' is a token of its own.
bool Lexer::ReadNumber(Token& token, std::string& error) {
  const std::size_t start = position_;
  while (position_ < text_.size() && IsNameChar(text_[position_])) {
    ++position_;
  }
  token.kind = TokenKind::Number;
  token.text = std::string(text_.substr(start, position_ - start));
  return ParseNumberText(token.text, token.value) ||
         Fail(token.line, "bad number '" + token.text + "'", error);
}

}  // namespace platform
