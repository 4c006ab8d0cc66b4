// Directive lines of a resource script, read as a C preprocessor reads them,
// for the few directives a script and its style header use.

#include "platform/core/resources/resource_preprocessor.h"

#include <utility>

namespace platform {
namespace {

// Include files nest no deeper than this; deeper means an #include cycle.
constexpr int MaxIncludeDepth = 8;

// One #ifdef group: whether the lines around it are read, whether its
// condition holds for the current branch, and whether #else was seen.
struct Condition {
  // Holds the value of active() from before the group was opened. A group nested in a skipped
  // branch therefore stays skipped, whatever its own condition says.
  bool outerActive;
  bool holds;
  bool sawElse;
};

bool FailAt(const Token& at, const std::string& message, std::string& error) {
  error = *at.file + ":" + std::to_string(at.line) + ": " + message;
  return false;
}

// The line still carries its EndOfLine token, so one name makes two tokens.
bool HasOneName(const std::vector<Token>& line) {
  return line.size() == 2 && line[0].kind == TokenKind::Name;
}

}  // namespace

ResourcePreprocessor::ResourcePreprocessor(
    std::function<std::optional<std::string>(std::string_view)> loadFile)
    : loadFile_(std::move(loadFile)) {}

bool ResourcePreprocessor::Run(std::string_view fileName, std::string_view text,
                               std::string& error) {
  tokens_.clear();
  macros_.clear();
  return Read(fileName, text, 0, error);
}

bool ResourcePreprocessor::Read(std::string_view fileName, std::string_view text, int depth,
                                std::string& error) {
  // Tokens keep a pointer to this string. Holding it through a unique_ptr keeps its address fixed
  // while nested includes make the vector grow.
  fileNames_.push_back(std::make_unique<std::string>(fileName));
  Lexer lexer(fileNames_.back().get(), text);
  std::vector<Condition> conditions;
  auto active = [&conditions] {
    return conditions.empty() || (conditions.back().outerActive && conditions.back().holds);
  };
  while (true) {
    Token token;
    if (!lexer.Next(token, false, error)) {
      return false;
    }
    if (token.kind == TokenKind::EndOfFile) {
      // The condition list is local to one call, so a group must be closed in the file that opened
      // it.
      if (!conditions.empty()) {
        return FailAt(token, "missing #endif", error);
      }
      // Only the outermost script adds its end token; one from an included header would end the
      // statements too early.
      if (depth == 0) {
        tokens_.push_back(std::move(token));
      }
      return true;
    }
    if (token.kind != TokenKind::Directive) {
      // Skipped text is still cut into tokens, so a lexer error fails the run even inside a branch
      // that is not read.
      if (!active()) {
        continue;
      }
      if (depth > 0) {
        return FailAt(
            token, "only preprocessor lines belong in an included file, found " + Describe(token),
            error);
      }
      tokens_.push_back(std::move(token));
      continue;
    }

    std::vector<Token> line;
    do {
      line.emplace_back();
      if (!lexer.Next(line.back(), true, error)) {
        return false;
      }
    } while (line.back().kind != TokenKind::EndOfLine);

    const std::string& directive = token.text;
    if (directive == "ifdef" || directive == "ifndef") {
      if (!HasOneName(line)) {
        return FailAt(token, "#" + directive + " needs one name", error);
      }
      const bool defined = macros_.count(line[0].text) != 0;
      // For #ifndef X with X undefined, both sides are false, so they are equal and the branch
      // holds. With X defined, true is compared with false and the branch is skipped.
      conditions.push_back({active(), defined == (directive == "ifdef"), false});
    } else if (directive == "else") {
      if (conditions.empty() || conditions.back().sawElse) {
        return FailAt(token, "#else without #ifdef", error);
      }
      conditions.back().holds = !conditions.back().holds;
      conditions.back().sawElse = true;
    } else if (directive == "endif") {
      if (conditions.empty()) {
        return FailAt(token, "#endif without #ifdef", error);
      }
      conditions.pop_back();
    } else if (!active()) {
      // The conditional directives come before this test so that nesting is tracked inside skipped
      // branches too. All other directives there, unknown ones included, are ignored.
      continue;
    } else if (directive == "include") {
      if (!Include(token, line, depth, error)) {
        return false;
      }
    } else if (directive == "define") {
      if (!Define(token, std::move(line), error)) {
        return false;
      }
    } else if (directive == "undef") {
      if (!HasOneName(line)) {
        return FailAt(token, "#undef needs one name", error);
      }
      macros_.erase(line[0].text);
    } else {
      return FailAt(token, "unknown directive #" + directive, error);
    }
  }
}

bool ResourcePreprocessor::Include(const Token& directive, const std::vector<Token>& line,
                                   int depth, std::string& error) {
  if (line.size() != 2 || line[0].kind != TokenKind::String) {
    return FailAt(directive, "#include needs a quoted file name", error);
  }
  // The script itself is depth 0, so headers are read at depths 1 to 8 and an #include inside a
  // header at depth 8 fails.
  if (depth + 1 > MaxIncludeDepth) {
    return FailAt(directive, "#include nested too deeply", error);
  }
  std::optional<std::string> text = loadFile_(line[0].text);
  if (!text) {
    return FailAt(directive, "cannot read included file '" + line[0].text + "'", error);
  }
  // The lexer reads through a view of this text, so the string must stay in place while deeper
  // includes add their own.
  includedTexts_.push_back(std::make_unique<std::string>(std::move(*text)));
  return Read(line[0].text, *includedTexts_.back(), depth + 1, error);
}

// A #define without a value only marks the name defined (an include guard);
// one with a value must be a number the script can use.
bool ResourcePreprocessor::Define(const Token& directive, std::vector<Token> line,
                                  std::string& error) {
  // A bare #define still has its EndOfLine token, so line[0] exists and is refused here.
  if (line[0].kind != TokenKind::Name) {
    return FailAt(directive, "#define needs a name", error);
  }
  const std::string name = line[0].text;
  // Two tokens are the name and the end of the line. The empty value stored still counts as
  // defined for #ifdef.
  if (line.size() == 2) {
    macros_[name] = std::nullopt;
    return true;
  }
  // With the name removed, the reader sees only the value and the end of the line. The value may
  // use macros defined earlier and is worked out now, so redefining one of those later does not
  // change it.
  line.erase(line.begin());
  TokenReader reader(line, macros_, error);
  std::uint32_t value = 0;
  if (!reader.ParseExpression(0, value) || !reader.ExpectEnd()) {
    return false;
  }
  macros_[name] = value;
  return true;
}

}  // namespace platform
