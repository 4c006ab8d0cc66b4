// The resource-script parser: the part of the script grammar the program's own
// script uses, read into dialog templates and icons.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/dialog_template.h"
#include "platform/embedded_resources.h"
#include "platform/resource_script_lexer.h"
#include "resources/window_styles.h"

namespace platform {
namespace {

using LoadFile = std::function<std::optional<std::string>(std::string_view)>;

// Include files nest no deeper than this; deeper means an #include cycle.
constexpr int kMaxIncludeDepth = 8;

// What a short control statement stands for: its class, the styles a resource
// compiler adds to the ones written, and whether it starts with a text.
struct ControlStatement {
  std::string_view keyword;
  std::string_view className;
  std::uint32_t defaultStyle;
  // False makes ParseControl go straight to the id, with no text and comma before it.
  bool hasText;
};

constexpr ControlStatement kControlStatements[] = {
    {"PUSHBUTTON", "BUTTON", BS_PUSHBUTTON | WS_TABSTOP, true},
    {"DEFPUSHBUTTON", "BUTTON", BS_DEFPUSHBUTTON | WS_TABSTOP, true},
    {"CHECKBOX", "BUTTON", BS_CHECKBOX | WS_TABSTOP, true},
    {"AUTOCHECKBOX", "BUTTON", BS_AUTOCHECKBOX | WS_TABSTOP, true},
    {"RADIOBUTTON", "BUTTON", BS_RADIOBUTTON | WS_TABSTOP, true},
    {"AUTORADIOBUTTON", "BUTTON", BS_AUTORADIOBUTTON | WS_TABSTOP, true},
    {"GROUPBOX", "BUTTON", BS_GROUPBOX, true},
    {"LTEXT", "STATIC", SS_LEFT | WS_GROUP, true},
    {"CTEXT", "STATIC", SS_CENTER | WS_GROUP, true},
    {"RTEXT", "STATIC", SS_RIGHT | WS_GROUP, true},
    {"EDITTEXT", "EDIT", ES_LEFT | WS_BORDER | WS_TABSTOP, false},
};

// The classes the window system can make a control of.
constexpr std::string_view kControlClasses[] = {"BUTTON", "EDIT", "LISTBOX", "COMBOBOX", "STATIC"};

// Every control is a visible child window unless its style says NOT.
constexpr std::uint32_t kControlBaseStyle = WS_CHILD | WS_VISIBLE;
// A dialog without a STYLE statement.
constexpr std::uint32_t kDefaultDialogStyle = WS_POPUP | WS_BORDER | WS_SYSMENU;

// Memory options that may follow a resource type; they mean nothing here.
constexpr std::string_view kMemoryOptions[] = {"DISCARDABLE", "MOVEABLE",   "FIXED",  "PURE",
                                               "IMPURE",      "LOADONCALL", "PRELOAD"};

// Changes ASCII letters only, whatever the locale; other bytes stay as they are.
std::string UpperCase(std::string_view text) {
  std::string upper(text);
  for (char& c : upper) {
    if (c >= 'a' && c <= 'z') {
      c = static_cast<char>(c - 'a' + 'A');
    }
  }
  return upper;
}

// Only a bare name can be a keyword, so a quoted "END" stays a text.
bool IsKeyword(const Token& token, std::string_view keyword) {
  return token.kind == TokenKind::Name && SameResourceName(token.text, keyword);
}

bool IsPunct(const Token& token, char c) {
  return token.kind == TokenKind::Punct && token.text.size() == 1 && token.text[0] == c;
}

// Low byte first: 34 12 reads as 0x1234. The casts keep bytes above 0x7F from turning negative.
// The caller must have checked that at + 1 lies within the bytes.
std::uint16_t ReadWord(std::string_view bytes, std::size_t at) {
  return static_cast<std::uint16_t>(static_cast<unsigned char>(bytes[at]) |
                                    static_cast<unsigned char>(bytes[at + 1]) << 8);
}

std::uint32_t ReadDoubleWord(std::string_view bytes, std::size_t at) {
  // The high word is widened before the shift, because a 16-bit value would be promoted to a
  // signed int and could overflow.
  return static_cast<std::uint32_t>(ReadWord(bytes, at)) |
         static_cast<std::uint32_t>(ReadWord(bytes, at + 2)) << 16;
}

// An .ico file: a directory (reserved 0, type 1, a count) whose entries all
// point at images inside the file.
bool IsIconFile(std::string_view bytes) {
  // The length test comes first, as the reads after it rely on those six bytes.
  if (bytes.size() < 6 || ReadWord(bytes, 0) != 0 || ReadWord(bytes, 2) != 1) {
    return false;
  }
  const std::size_t count = ReadWord(bytes, 4);
  // The header takes 6 bytes and an entry 16, so two images need at least 38 bytes before the
  // entries may be read.
  if (count == 0 || bytes.size() < 6 + 16 * count) {
    return false;
  }
  for (std::size_t i = 0; i < count; ++i) {
    const std::size_t entry = 6 + 16 * i;
    const std::uint64_t size = ReadDoubleWord(bytes, entry + 8);
    const std::uint64_t offset = ReadDoubleWord(bytes, entry + 12);
    // The sum is formed in 64 bits. In 32 bits an offset of 0xFFFFFFF0 and a size of 0x20 would
    // wrap to 0x10 and pass.
    if (size == 0 || offset + size > bytes.size()) {
      return false;
    }
  }
  return true;
}

// Works in two passes: Preprocess carries out the directives and leaves the remaining tokens in
// tokens_, then ParseStatements reads them into resources_. Methods return false after storing a
// message in error_, and their callers return at once, so the first error is the one reported.
// Parse moves the resources out, so an object serves for one script.
class ScriptParser {
 public:
  ScriptParser(std::string_view scriptName, const LoadFile& loadFile)
      : scriptName_(scriptName), loadFile_(loadFile) {}

  ParseResult Parse(std::string_view script) {
    ParseResult result;
    if (!Preprocess(scriptName_, script, 0) || !ParseStatements()) {
      // The resources stay empty on an error, so the caller gets no partly read set.
      result.error = error_;
      return result;
    }
    result.resources = std::move(resources_);
    return result;
  }

 private:
  // One #if group: whether the lines around it are read, whether its
  // condition held, and whether #else was seen.
  struct Condition {
    // Taken when the group opens and not changed by #else, so both halves of a group inside
    // skipped lines stay skipped.
    bool outerActive;
    bool holds;
    bool sawElse;
  };

  // Returns false so that callers can report and give up in one expression, as in "test ||
  // Fail(...)". A message reads like "name.rc:12: missing #endif".
  bool Fail(const Token& at, const std::string& message) {
    error_ = *at.file + ":" + std::to_string(at.line) + ": " + message;
    return false;
  }

  // Reads one file's tokens into tokens_, carrying out its directives. An
  // included file is a header: it may hold directives only.
  bool Preprocess(std::string_view fileName, std::string_view text, int depth) {
    // Tokens keep a pointer to this string. It is held through a unique_ptr so that its address
    // stays the same when the vector grows.
    fileNames_.push_back(std::make_unique<std::string>(fileName));
    Lexer lexer(fileNames_.back().get(), text);
    std::vector<Condition> conditions;
    auto active = [&conditions] {
      return conditions.empty() || (conditions.back().outerActive && conditions.back().holds);
    };
    while (true) {
      Token token;
      // Skipped lines go through the lexer too, so text it cannot read is an error even inside a
      // group whose condition fails.
      if (!lexer.Next(token, false, error_)) {
        return false;
      }
      if (token.kind == TokenKind::EndOfFile) {
        // The conditions belong to this one file, so a group cannot open in one file and close in
        // another.
        if (!conditions.empty()) {
          return Fail(token, "missing #endif");
        }
        // Only the outermost file adds its end token. Peek and Take depend on it being the last
        // one in tokens_.
        if (depth == 0) {
          tokens_.push_back(token);
        }
        return true;
      }
      if (token.kind != TokenKind::Directive) {
        if (!active()) {
          continue;
        }
        if (depth > 0) {
          return Fail(token, "only preprocessor lines belong in an included file, found " +
                                 Describe(token));
        }
        tokens_.push_back(std::move(token));
        continue;
      }

      // The line's arguments, closed by the EndOfLine token. It therefore has at least one
      // element, line[0] can be read without a test, and a size of 2 means exactly one argument.
      std::vector<Token> line;
      while (true) {
        Token argument;
        if (!lexer.Next(argument, true, error_)) {
          return false;
        }
        line.push_back(argument);
        if (argument.kind == TokenKind::EndOfLine) {
          break;
        }
      }
      const std::string& directive = token.text;
      // The directives that open, turn and close groups are handled before the active() test
      // further down; otherwise an #endif within skipped lines would close the wrong group.
      if (directive == "ifdef" || directive == "ifndef") {
        if (line[0].kind != TokenKind::Name || line.size() != 2) {
          return Fail(token, "#" + directive + " needs one name");
        }
        const bool defined = macros_.count(line[0].text) != 0;
        // active() is evaluated before the new group is added, so it describes the lines around
        // it. For #ifndef with an unknown name both sides of the comparison are false, and the
        // condition holds.
        conditions.push_back({active(), defined == (directive == "ifdef"), false});
      } else if (directive == "else") {
        if (conditions.empty() || conditions.back().sawElse) {
          return Fail(token, "#else without #if");
        }
        conditions.back().holds = !conditions.back().holds;
        conditions.back().sawElse = true;
      } else if (directive == "endif") {
        if (conditions.empty()) {
          return Fail(token, "#endif without #if");
        }
        conditions.pop_back();
      } else if (!active()) {
        // Other directives in skipped lines have no effect, and unknown ones are no error there.
        continue;
      } else if (directive == "include") {
        if (!Include(token, line, depth)) {
          return false;
        }
      } else if (directive == "define") {
        if (!Define(token, line)) {
          return false;
        }
      } else if (directive == "undef") {
        if (line[0].kind != TokenKind::Name || line.size() != 2) {
          return Fail(token, "#undef needs one name");
        }
        // Removing a name that was not defined does nothing.
        macros_.erase(line[0].text);
      } else {
        return Fail(token, "unknown directive #" + directive);
      }
    }
  }

  bool Include(const Token& directive, const std::vector<Token>& line, int depth) {
    if (line[0].kind != TokenKind::String || line.size() != 2) {
      return Fail(directive, "#include needs a quoted file name");
    }
    // The script itself is depth 0, so includes may reach depth 8 and the ninth level is refused.
    // This ends a file that includes itself without a guard.
    if (depth + 1 > kMaxIncludeDepth) {
      return Fail(directive, "#include nested too deeply");
    }
    const std::optional<std::string> text = loadFile_(line[0].text);
    if (!text) {
      return Fail(directive, "cannot read included file '" + line[0].text + "'");
    }
    includedTexts_.push_back(std::make_unique<std::string>(*text));
    // The nested run shares macros_, so names defined in the header are known to the lines after
    // the #include.
    return Preprocess(line[0].text, *includedTexts_.back(), depth + 1);
  }

  // A #define without a value only marks the name defined (an include
  // guard); one with a value must be a number the script can use.
  bool Define(const Token& directive, std::vector<Token> line) {
    if (line[0].kind != TokenKind::Name) {
      return Fail(directive, "#define needs a name");
    }
    const std::string name = line[0].text;
    if (line.size() == 2) {
      // Marks the name as defined for #ifdef; ParseUnary refuses to use it as a number.
      macros_[name] = std::nullopt;
      return true;
    }
    line.erase(line.begin());
    Cursor cursor{&line, 0};
    // The expression methods read through cursor_, so it points at this line for a moment. It is
    // swapped back before the result is tested, so a failed parse restores it too.
    std::swap(cursor, cursor_);
    std::uint32_t value = 0;
    const bool parsed = ParseExpression(0, value) && ExpectEnd();
    std::swap(cursor, cursor_);
    if (!parsed) {
      return false;
    }
    // The value is worked out now, not when the name is used: after "#define A 1" and "#define B A
    // + 1", B stays 2 even if A is redefined. A second #define of a name replaces the first.
    macros_[name] = value;
    return true;
  }

  // Refuses leftovers after an expression, such as the second number in "#define A 1 2".
  bool ExpectEnd() {
    const Token& token = Peek();
    if (token.kind != TokenKind::EndOfLine && token.kind != TokenKind::EndOfFile) {
      return Fail(token, "unexpected " + Describe(token));
    }
    return true;
  }

  // The tokens being read: the script's, or one directive line's.
  struct Cursor {
    const std::vector<Token>* tokens;
    std::size_t position;
  };

  const Token& Peek(std::size_t ahead = 0) const {
    const std::vector<Token>& tokens = *cursor_.tokens;
    // Looking past the end gives the last token again, which is an end token, so lookahead needs
    // no test of its own. The list must not be empty.
    return tokens[std::min(cursor_.position + ahead, tokens.size() - 1)];
  }

  const Token& Take() {
    const Token& token = Peek();
    // Stays on the last token instead of moving past it. The returned reference points into the
    // token list, which must not change while the caller uses it.
    if (cursor_.position + 1 < cursor_.tokens->size()) {
      ++cursor_.position;
    }
    return token;
  }

  bool ExpectComma() {
    const Token& token = Take();
    return IsPunct(token, ',') || Fail(token, "expected ',', found " + Describe(token));
  }

  bool ExpectString(std::string& text) {
    const Token& token = Take();
    if (token.kind != TokenKind::String) {
      return Fail(token, "expected a quoted text, found " + Describe(token));
    }
    text = token.text;
    return true;
  }

  // A style or number: terms joined by '|', each or'ed into `value`
  // (which starts at `base`) or, after NOT, cleared from it.
  bool ParseExpression(std::uint32_t base, std::uint32_t& value) {
    // Terms apply from left to right. From a base of WS_CHILD | WS_VISIBLE, "NOT WS_VISIBLE |
    // WS_BORDER" gives WS_CHILD | WS_BORDER; a NOT before a term that sets the same bit again has
    // no lasting effect.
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

  // Sums bind tighter than '|' and group from the left: "1 | 2 + 4" is 7, and "10 - 3 - 2" is 5.
  // Results wrap at 32 bits.
  bool ParseSum(std::uint32_t& value) {
    if (!ParseUnary(value)) {
      return false;
    }
    while (IsPunct(Peek(), '+') || IsPunct(Peek(), '-')) {
      const bool add = IsPunct(Take(), '+');
      std::uint32_t term = 0;
      if (!ParseUnary(term)) {
        return false;
      }
      value = add ? value + term : value - term;
    }
    return true;
  }

  bool ParseUnary(std::uint32_t& value) {
    const Token& token = Take();
    if (IsPunct(token, '-') || IsPunct(token, '~')) {
      if (!ParseUnary(value)) {
        return false;
      }
      // Negation wraps in unsigned arithmetic: -5 becomes 0xFFFFFFFB, which ParseInt turns back
      // into -5.
      value = IsPunct(token, '-') ? 0u - value : ~value;
      return true;
    }
    if (IsPunct(token, '(')) {
      // Parentheses start from 0 rather than the outer base, so a NOT inside them clears only bits
      // set within the same parentheses.
      if (!ParseExpression(0, value)) {
        return false;
      }
      const Token& close = Take();
      return IsPunct(close, ')') || Fail(close, "expected ')', found " + Describe(close));
    }
    if (token.kind == TokenKind::Number) {
      value = token.value;
      return true;
    }
    if (token.kind == TokenKind::Name) {
      // Names are matched exactly here, including case, unlike keywords, which go through
      // SameResourceName.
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
    return Fail(token, "expected a number, found " + Describe(token));
  }

  // A number written as an expression, within [minimum, maximum].
  bool ParseInt(int& value, std::string_view what, int minimum, int maximum) {
    // Kept so that a range error points at the start of the expression rather than behind it.
    const Token& first = Peek();
    std::uint32_t bits = 0;
    if (!ParseExpression(0, bits)) {
      return false;
    }
    // The bits are read as signed, so 0xFFFFFFFF is -1 and 0x80000000 falls below the ranges used
    // here.
    const std::int64_t number = static_cast<std::int32_t>(bits);
    if (number < minimum || number > maximum) {
      return Fail(first, std::string(what) + " " + std::to_string(number) + " out of range");
    }
    value = static_cast<int>(number);
    return true;
  }

  bool ParseRectangle(int& x, int& y, int& width, int& height) {
    // The && chain reads the parts in written order and stops at the first failure. Positions may
    // be negative, sizes may not.
    return ParseInt(x, "x", -32768, 32767) && ExpectComma() && ParseInt(y, "y", -32768, 32767) &&
           ExpectComma() && ParseInt(width, "width", 0, 32767) && ExpectComma() &&
           ParseInt(height, "height", 0, 32767);
  }

  void SkipMemoryOptions() {
    // Accepts the options in any number and order and stops at the first token that is not one,
    // leaving it for the caller.
    while (Peek().kind == TokenKind::Name) {
      bool option = false;
      for (std::string_view name : kMemoryOptions) {
        option = option || IsKeyword(Peek(), name);
      }
      if (!option) {
        return;
      }
      Take();
    }
  }

  bool ParseStatements() {
    // Starts at the first token after preprocessing has filled the list, including its closing
    // EndOfFile.
    cursor_ = Cursor{&tokens_, 0};
    while (Peek().kind != TokenKind::EndOfFile) {
      const Token& name = Take();
      // Resources may be named by a word, a number or a quoted text; the token's text becomes the
      // name in each case.
      if (name.kind != TokenKind::Name && name.kind != TokenKind::Number &&
          name.kind != TokenKind::String) {
        return Fail(name, "expected a resource name, found " + Describe(name));
      }
      const Token& type = Take();
      bool parsed = false;
      if (IsKeyword(type, "DIALOG")) {
        parsed = ParseDialog(name);
      } else if (IsKeyword(type, "ICON")) {
        parsed = ParseIcon(name);
      } else {
        return Fail(type, "unknown statement: expected DIALOG or ICON after '" + name.text +
                              "', found " + Describe(type));
      }
      if (!parsed) {
        return false;
      }
    }
    return true;
  }

  bool ParseDialog(const Token& name) {
    // Tested before the body is read, so the message points at the second definition's name.
    if (resources_.FindDialog(name.text) != nullptr) {
      return Fail(name, "dialog '" + name.text + "' defined twice");
    }
    DialogTemplate dialog;
    dialog.name = name.text;
    dialog.line = name.line;
    SkipMemoryOptions();
    if (!ParseRectangle(dialog.x, dialog.y, dialog.width, dialog.height)) {
      return false;
    }
    // Stays empty without a STYLE statement, which sets that case apart from an explicit "STYLE
    // 0".
    std::optional<std::uint32_t> style;
    bool hasCaption = false;
    bool hasFont = false;
    // The statements before BEGIN may come in any order; a repeated one replaces the earlier
    // value.
    while (true) {
      const Token& token = Take();
      if (IsKeyword(token, "BEGIN") || IsPunct(token, '{')) {
        break;
      }
      std::uint32_t value = 0;
      bool parsed = true;
      if (IsKeyword(token, "STYLE")) {
        parsed = ParseExpression(0, value);
        style = value;
      } else if (IsKeyword(token, "CLASS")) {
        parsed = ExpectString(dialog.className);
      } else if (IsKeyword(token, "CAPTION")) {
        parsed = ExpectString(dialog.caption);
        hasCaption = true;
      } else if (IsKeyword(token, "FONT")) {
        parsed = ParseInt(dialog.fontPointSize, "font size", 1, 32767) && ExpectComma() &&
                 ExpectString(dialog.fontName);
        hasFont = true;
      } else if (token.kind == TokenKind::EndOfFile) {
        return Fail(token, "dialog '" + dialog.name + "' has no BEGIN");
      } else {
        return Fail(token,
                    "unknown statement " + Describe(token) + " in dialog '" + dialog.name + "'");
      }
      if (!parsed) {
        return false;
      }
    }
    // A resource compiler adds the caption bar for CAPTION and the font flag
    // for FONT, whatever STYLE says.
    dialog.style = style.value_or(kDefaultDialogStyle);
    if (hasCaption) {
      dialog.style |= WS_CAPTION;
    }
    if (hasFont) {
      dialog.style |= DS_SETFONT;
    }

    while (true) {
      // Only looked at, not taken: a token that does not end the dialog is the keyword
      // ParseControl expects to take.
      const Token& token = Peek();
      if (IsKeyword(token, "END") || IsPunct(token, '}')) {
        Take();
        break;
      }
      if (token.kind == TokenKind::EndOfFile) {
        return Fail(token, "missing END of dialog '" + dialog.name + "'");
      }
      // A name followed by DIALOG or ICON is the next resource, so the END was forgotten. Without
      // this test the message would call that resource's name an unknown statement.
      if (IsKeyword(Peek(1), "DIALOG") || IsKeyword(Peek(1), "ICON")) {
        return Fail(token,
                    "missing END of dialog '" + dialog.name + "' before '" + token.text + "'");
      }
      if (!ParseControl(dialog)) {
        return false;
      }
    }
    // Added only after its END, so a dialog that fails halfway does not reach the set.
    resources_.dialogs.push_back(std::move(dialog));
    return true;
  }

  bool ParseControl(DialogTemplate& dialog) {
    const Token& keyword = Take();
    ControlTemplate control;
    control.line = keyword.line;
    // The general form names its class and gives its style before the rectangle. It starts from
    // the base style alone, so a script must write WS_TABSTOP itself, which PUSHBUTTON, for
    // example, adds.
    if (IsKeyword(keyword, "CONTROL")) {
      std::uint32_t style = 0;
      if (!ExpectString(control.text) || !ExpectComma() ||
          !ParseInt(control.id, "id", -32768, 65535) || !ExpectComma() ||
          !ParseClassName(control.className) || !ExpectComma() ||
          !ParseExpression(kControlBaseStyle, style) || !ExpectComma() ||
          !ParseRectangle(control.x, control.y, control.width, control.height) ||
          !ParseExtendedStyle()) {
        return false;
      }
      control.style = style;
      dialog.controls.push_back(std::move(control));
      return true;
    }

    const ControlStatement* statement = nullptr;
    for (const ControlStatement& candidate : kControlStatements) {
      if (IsKeyword(keyword, candidate.keyword)) {
        statement = &candidate;
      }
    }
    if (statement == nullptr) {
      return Fail(keyword,
                  "unknown statement " + Describe(keyword) + " in dialog '" + dialog.name + "'");
    }
    control.className = statement->className;
    control.style = kControlBaseStyle | statement->defaultStyle;
    // The text and its comma are read only for statements that have one; EDITTEXT begins with the
    // id.
    if (statement->hasText && (!ExpectString(control.text) || !ExpectComma())) {
      return false;
    }
    if (!ParseInt(control.id, "id", -32768, 65535) || !ExpectComma() ||
        !ParseRectangle(control.x, control.y, control.width, control.height)) {
      return false;
    }
    // The style is optional in the short form and follows the rectangle.
    if (IsPunct(Peek(), ',')) {
      Take();
      // The written style builds on the defaults, so "NOT WS_TABSTOP" on a PUSHBUTTON removes the
      // tab stop and keeps the rest. The base is passed by value, so using control.style for both
      // arguments does no harm.
      if (!ParseExpression(control.style, control.style) || !ParseExtendedStyle()) {
        return false;
      }
    }
    dialog.controls.push_back(std::move(control));
    return true;
  }

  bool ParseClassName(std::string& className) {
    const Token& token = Take();
    if (token.kind != TokenKind::String && token.kind != TokenKind::Name) {
      return Fail(token, "expected a control class, found " + Describe(token));
    }
    // The class may be quoted or bare and in any case; "Button" is stored as "BUTTON", the
    // spelling used in kControlClasses.
    className = UpperCase(token.text);
    for (std::string_view known : kControlClasses) {
      if (className == known) {
        return true;
      }
    }
    return Fail(token, "unknown control class '" + token.text + "'");
  }

  // An extended style may follow; templates of this kind have no room for it.
  bool ParseExtendedStyle() {
    if (!IsPunct(Peek(), ',')) {
      return true;
    }
    Take();
    std::uint32_t ignored = 0;
    // The value is dropped, but it must still be a valid expression, or the script is refused.
    return ParseExpression(0, ignored);
  }

  bool ParseIcon(const Token& name) {
    if (resources_.FindIcon(name.text) != nullptr) {
      return Fail(name, "icon '" + name.text + "' defined twice");
    }
    SkipMemoryOptions();
    IconResource icon;
    icon.name = name.text;
    // Looked at before ExpectString takes it, so that errors about the file's content point at its
    // name in the script.
    const Token& file = Peek();
    if (!ExpectString(icon.fileName)) {
      return false;
    }
    std::optional<std::string> bytes = loadFile_(icon.fileName);
    if (!bytes) {
      return Fail(file, "cannot read icon file '" + icon.fileName + "'");
    }
    // Checked while parsing, so a damaged icon is reported with its place in the script.
    if (!IsIconFile(*bytes)) {
      return Fail(file, "'" + icon.fileName + "' is not an icon file");
    }
    icon.bytes = std::move(*bytes);
    resources_.icons.push_back(std::move(icon));
    return true;
  }

  std::string scriptName_;
  // Held by reference, so the function must outlive the parser. ParseResourceScript ensures this
  // by using the parser only within its own call.
  const LoadFile& loadFile_;
  // Tokens point at their file's name; included texts outlive their tokens.
  std::vector<std::unique_ptr<std::string>> fileNames_;
  std::vector<std::unique_ptr<std::string>> includedTexts_;
  // An empty optional marks a name defined without a value; a name that is missing here is not
  // defined at all.
  std::map<std::string, std::optional<std::uint32_t>> macros_;
  std::vector<Token> tokens_;
  Cursor cursor_{&tokens_, 0};
  ResourceSet resources_;
  std::string error_;
};

ParseResult ParseProgramResources() {
  constexpr std::string_view kScriptName = "seekpad.rc";
  ParseResult result;
  const std::optional<std::string_view> script = EmbeddedResourceFile(kScriptName);
  if (!script) {
    result.error = std::string(kScriptName) + ": not embedded in the program";
    return result;
  }
  // The script's includes and icons come from the same embedded files as the script itself, so
  // nothing is read from disk here.
  result = ParseResourceScript(
      kScriptName, *script, [](std::string_view fileName) -> std::optional<std::string> {
        const std::optional<std::string_view> bytes = EmbeddedResourceFile(fileName);
        if (!bytes) {
          return std::nullopt;
        }
        return std::string(*bytes);
      });
  if (result.resources) {
    std::string missing = CheckProgramResources(kScriptName, *result.resources);
    if (!missing.empty()) {
      // A script that parses but lacks a required resource counts as a failure, so the resources
      // are dropped and callers need to test only for their presence.
      result.resources.reset();
      result.error = std::move(missing);
    }
  }
  return result;
}

}  // namespace

ParseResult ParseResourceScript(std::string_view scriptName, std::string_view script,
                                const LoadFile& loadFile) {
  return ScriptParser(scriptName, loadFile).Parse(script);
}

// Returns a message for the first missing resource, or an empty string when the required ones are
// there.
std::string CheckProgramResources(std::string_view scriptName, const ResourceSet& resources) {
  for (std::string_view dialog : {"MAIN", "FINDLIST", "OPTIONSDIALOG", "ABOUTDIALOG"}) {
    if (resources.FindDialog(dialog) == nullptr) {
      return std::string(scriptName) + ": no dialog template '" + std::string(dialog) + "'";
    }
  }
  if (resources.FindIcon("MINIMIZE1") == nullptr) {
    return std::string(scriptName) + ": no icon 'MINIMIZE1'";
  }
  return {};
}

const ResourceSet* ProgramResources(std::string* error) {
  // Parsed at the first call and kept until the program ends, so later calls return the same
  // pointer. A failure is kept as well and not tried again.
  static const ParseResult parsed = ParseProgramResources();
  if (!parsed.resources) {
    // The message is optional, and on success *error is left untouched.
    if (error != nullptr) {
      *error = parsed.error;
    }
    return nullptr;
  }
  return &*parsed.resources;
}

}  // namespace platform
