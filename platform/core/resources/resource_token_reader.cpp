// The expression part of the resource-script grammar.

#include "platform/core/resources/resource_token_reader.h"

#include <algorithm>

namespace platform {
namespace {

// Parentheses and unary operators nest no deeper than this, so a hostile
// script cannot exhaust the stack.
constexpr int MaxNesting = 64;

}  // namespace

bool IsKeyword(const Token& token, std::string_view keyword) {
  return token.kind == TokenKind::Name && SameResourceName(token.text, keyword);
}

bool IsPunct(const Token& token, char c) {
  return token.kind == TokenKind::Punct && token.text.size() == 1 && token.text[0] == c;
}

TokenReader::TokenReader(const std::vector<Token>& tokens, const ResourceMacros& macros,
                         std::string& error)
    : tokens_(tokens), macros_(macros), error_(error) {}

// Looking past the end gives the closing token again. The list must not be empty, since size() - 1
// would wrap around.
const Token& TokenReader::Peek(std::size_t ahead) const {
  return tokens_[std::min(position_ + ahead, tokens_.size() - 1)];
}

// At the closing token the position stays put, so taking it repeatedly is harmless. The address
// check then keeps that one token from filling both lastTaken_ and takenBefore_.
const Token& TokenReader::Take() {
  const Token& token = Peek();
  if (position_ + 1 < tokens_.size()) {
    ++position_;
  }
  if (&token != lastTaken_) {
    takenBefore_ = lastTaken_;
    lastTaken_ = &token;
  }
  return token;
}

bool TokenReader::Fail(const Token& at, const std::string& message) {
  error_ = *at.file + ":" + std::to_string(at.line) + ": " + message;
  return false;
}

bool TokenReader::FailExpected(const Token& found, std::string_view what) {
  const Token* before = &found == lastTaken_ ? takenBefore_ : lastTaken_;
  if (before != nullptr && (before->line != found.line || before->file != found.file)) {
    return Fail(*before, "expected " + std::string(what) + " after " + Describe(*before));
  }
  return Fail(found, "expected " + std::string(what) + ", found " + Describe(found));
}

bool TokenReader::ExpectComma() {
  const Token& token = Take();
  return IsPunct(token, ',') || FailExpected(token, "','");
}

bool TokenReader::ExpectString(std::string& text) {
  const Token& token = Take();
  if (token.kind != TokenKind::String) {
    return FailExpected(token, "a quoted text");
  }
  text = token.text;
  return true;
}

bool TokenReader::ExpectEnd() {
  const Token& token = Peek();
  if (token.kind != TokenKind::EndOfLine && token.kind != TokenKind::EndOfFile) {
    return Fail(token, "unexpected " + Describe(token));
  }
  return true;
}

// Terms apply from left to right: with base 6, NOT 2 | 1 clears 2 to leave 4, then sets 1 to give
// 5. Each term is a whole sum, so 1 | 2 + 4 is 1 | 6, which is 7.
bool TokenReader::ParseExpression(std::uint32_t base, std::uint32_t& value) {
  value = base;
  while (true) {
    bool clear = false;
    if (IsKeyword(Peek(), "NOT")) {
      Take();
      clear = true;
    }
    std::uint32_t term = 0;
    if (!ParseSum(term)) {
      return false;
    }
    value = clear ? (value & ~term) : (value | term);
    if (!IsPunct(Peek(), '|')) {
      return true;
    }
    Take();
  }
}

bool TokenReader::ParseSum(std::uint32_t& value) {
  if (!ParseUnary(value)) {
    return false;
  }
  while (IsPunct(Peek(), '+') || IsPunct(Peek(), '-')) {
    const bool add = IsPunct(Take(), '+');
    std::uint32_t term = 0;
    if (!ParseUnary(term)) {
      return false;
    }
    // Unsigned arithmetic wraps at 32 bits: 1 - 2 gives 0xFFFFFFFF, which ParseInt reads as -1.
    value = add ? value + term : value - term;
  }
  return true;
}

bool TokenReader::ParseUnary(std::uint32_t& value) {
  const Token& token = Take();
  if (IsPunct(token, '-') || IsPunct(token, '~') || IsPunct(token, '(')) {
    // depth_ counts the open parentheses and unary operators together: 64 may be open at once, and
    // the next one fails. This return comes before the increment, and each path after it reaches
    // the decrement.
    if (depth_ >= MaxNesting) {
      return Fail(token, "expression nested too deeply");
    }
    ++depth_;
    bool parsed = false;
    if (IsPunct(token, '(')) {
      // Starts from 0, not from the outer base, so a NOT inside the parentheses clears only bits
      // set within them.
      parsed = ParseExpression(0, value);
      const Token& close = Take();
      // The error of a failed inner expression is kept, because the closing token is then not
      // checked.
      parsed = parsed && (IsPunct(close, ')') || FailExpected(close, "')'"));
    } else {
      parsed = ParseUnary(value);
      value = IsPunct(token, '-') ? 0u - value : ~value;
    }
    --depth_;
    return parsed;
  }
  if (token.kind == TokenKind::Number) {
    value = token.value;
    return true;
  }
  if (token.kind == TokenKind::Name) {
    // Unlike keywords, macro names must match in case. NOT is a keyword only at the start of a
    // term; elsewhere it is looked up here like any name.
    const auto macro = macros_.find(token.text);
    if (macro == macros_.end()) {
      return Fail(token, "unknown name '" + token.text + "'");
    }
    if (!macro->second) {
      return Fail(token, "'" + token.text + "' has no value");
    }
    value = *macro->second;
    return true;
  }
  return FailExpected(token, "a number");
}

bool TokenReader::ParseInt(int& value, std::string_view what, int minimum, int maximum) {
  // Held from before parsing, so a range error points at the start of the expression.
  const Token& first = Peek();
  std::uint32_t bits = 0;
  if (!ParseExpression(0, bits)) {
    return false;
  }
  // The 32 bits are read as signed: 0xFFFFFFFF becomes -1 and is out of range if the minimum is 0.
  // The caller's value changes only on success.
  const std::int64_t number = static_cast<std::int32_t>(bits);
  if (number < minimum || number > maximum) {
    return Fail(first, std::string(what) + " " + std::to_string(number) + " out of range");
  }
  value = static_cast<int>(number);
  return true;
}

}  // namespace platform
