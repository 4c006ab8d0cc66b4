#pragma once
// The directives of a resource script: #include of the style header, #define
// of numbers, #ifdef/#ifndef/#else/#endif and #undef.

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/core/resources/resource_script_lexer.h"
#include "platform/core/resources/resource_token_reader.h"

namespace platform {

// Cuts a script into the tokens of its statements, carrying out its
// directives on the way. An included file is a header: it may hold
// directives only.
class ResourcePreprocessor {
 public:
  // `loadFile` returns the text of a file an #include line names.
  explicit ResourcePreprocessor(
      std::function<std::optional<std::string>(std::string_view)> loadFile);

  // Reads the script; on failure `error` is "file:line: message".
  bool Run(std::string_view fileName, std::string_view text, std::string& error);

  // The statements' tokens, ending with EndOfFile; they point at file names
  // this object owns, so it must outlive them.
  const std::vector<Token>& Tokens() const { return tokens_; }
  // The names the #define lines gave.
  const ResourceMacros& Macros() const { return macros_; }

 private:
  bool Read(std::string_view fileName, std::string_view text, int depth, std::string& error);
  bool Include(const Token& directive, const std::vector<Token>& line, int depth,
               std::string& error);
  bool Define(const Token& directive, std::vector<Token> line, std::string& error);

  std::function<std::optional<std::string>(std::string_view)> loadFile_;
  std::vector<std::unique_ptr<std::string>> fileNames_;
  std::vector<std::unique_ptr<std::string>> includedTexts_;
  ResourceMacros macros_;
  std::vector<Token> tokens_;
};

}  // namespace platform
