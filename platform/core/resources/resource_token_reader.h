#pragma once
// Reading a resource script's tokens in order, with the numeric expressions
// of its grammar: numbers and #define'd names joined by | + -, NOT, ~ and
// parentheses.

#include <cstddef>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/core/resources/resource_script_lexer.h"

namespace platform {

// The names a script's #define lines gave; nullopt for a name defined
// without a value (an include guard).
using ResourceMacros = std::map<std::string, std::optional<std::uint32_t>>;

// True when `token` is that keyword, in any case.
bool IsKeyword(const Token& token, std::string_view keyword);
// True when `token` is that punctuation character.
bool IsPunct(const Token& token, char c);

// A cursor over tokens that ends at an EndOfLine or EndOfFile token, which it
// never passes. Each failing call sets the error to "file:line: message".
class TokenReader {
 public:
  // `tokens` must end with an EndOfLine or EndOfFile token; all three
  // arguments must outlive the reader.
  TokenReader(const std::vector<Token>& tokens, const ResourceMacros& macros, std::string& error);

  // The token `ahead` places on, without moving.
  const Token& Peek(std::size_t ahead = 0) const;
  // The current token, moving past it.
  const Token& Take();
  // Sets the error at `at`'s file and line; returns false.
  bool Fail(const Token& at, const std::string& message);
  // Fails where `what` was expected and `found` came instead. When `found`
  // starts another line, the line that stopped short is the one named.
  bool FailExpected(const Token& found, std::string_view what);

  // Takes a ',' or fails.
  bool ExpectComma();
  // Takes a quoted text into `text` or fails.
  bool ExpectString(std::string& text);
  // Fails unless the tokens are used up.
  bool ExpectEnd();

  // A style: terms joined by '|', each or'ed into `value` (which starts at
  // `base`) or, after NOT, cleared from it. A plain number is the same with
  // base 0.
  bool ParseExpression(std::uint32_t base, std::uint32_t& value);
  // A number in [minimum, maximum], read as a signed 32-bit value; `what`
  // names it in the message when it is out of range.
  bool ParseInt(int& value, std::string_view what, int minimum, int maximum);

 private:
  bool ParseSum(std::uint32_t& value);
  bool ParseUnary(std::uint32_t& value);

  const std::vector<Token>& tokens_;
  const ResourceMacros& macros_;
  std::string& error_;
  std::size_t position_ = 0;
  // The two tokens taken last, to name the line a statement stopped on.
  const Token* lastTaken_ = nullptr;
  const Token* takenBefore_ = nullptr;
  int depth_ = 0;
};

}  // namespace platform
