#pragma once
// The tokens of a resource script and the lexer that cuts a file into them.

#include <cstdint>
#include <string>
#include <string_view>

namespace platform {

enum class TokenKind {
  Name,       // A keyword or a #define'd name.
  Number,     // A decimal or 0x number, with its value.
  String,     // A quoted text, its "" and backslash escapes resolved.
  Punct,      // One of , | ( ) { } + - ~
  Directive,  // '#' at the start of a line, with the directive's name.
  EndOfLine,  // Only when reading a directive's line.
  EndOfFile,
};

// One token, with the file and line it comes from for messages.
struct Token {
  TokenKind kind = TokenKind::EndOfFile;
  std::string text;
  std::uint32_t value = 0;
  const std::string* file = nullptr;
  int line = 0;
};

// A token as a message shows it: 'NAME', "text", "end of file".
std::string Describe(const Token& token);

// Resource names and keywords compare without regard to case.
bool SameResourceName(std::string_view a, std::string_view b);

// Cuts one file into tokens, skipping blanks and comments.
class Lexer {
 public:
  // `fileName` must outlive the tokens, which point at it.
  Lexer(const std::string* fileName, std::string_view text);

  // The next token; with `lineOnly`, the end of the current line is a token.
  // On a malformed token, sets `error` to "file:line: message" and returns false.
  bool Next(Token& token, bool lineOnly, std::string& error);

 private:
  bool Fail(int line, const std::string& message, std::string& error) const;
  bool ReadString(Token& token, std::string& error);
  bool ReadNumber(Token& token, std::string& error);

  const std::string* fileName_;
  std::string_view text_;
  std::size_t position_ = 0;
  int line_ = 1;
  bool atLineStart_ = true;
};

}  // namespace platform
