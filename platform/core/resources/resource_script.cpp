// The resource-script parser: the part of the script grammar the program's own
// script uses, read into dialog templates and icons.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/core/posix/ascii.h"
#include "platform/core/resources/dialog_template.h"
#include "platform/core/resources/embedded_resources.h"
#include "platform/core/resources/resource_preprocessor.h"
#include "platform/core/resources/resource_script_lexer.h"
#include "platform/core/resources/resource_token_reader.h"
#include "resources/window_styles.h"

namespace platform {
namespace {

using LoadFile = std::function<std::optional<std::string>(std::string_view)>;

// What a short control statement stands for: its class, the styles a resource
// compiler adds to the ones written, and whether it starts with a text.
struct ControlStatement {
  std::string_view keyword;
  std::string_view className;
  std::uint32_t defaultStyle;
  // False for EDITTEXT, whose statement goes straight to the id; reading a text there would fail
  // on the number.
  bool hasText;
};

// LISTBOX and COMBOBOX controls have no short statement here and are declared with CONTROL
// instead.
constexpr ControlStatement ControlStatements[] = {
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
constexpr std::string_view ControlClasses[] = {"BUTTON", "EDIT", "LISTBOX", "COMBOBOX", "STATIC"};

// Every control is a visible child window unless its style says NOT.
constexpr std::uint32_t ControlBaseStyle = WS_CHILD | WS_VISIBLE;
// A dialog without a STYLE statement.
constexpr std::uint32_t DefaultDialogStyle = WS_POPUP | WS_BORDER | WS_SYSMENU;

// Memory options that may follow a resource type; they mean nothing here.
constexpr std::string_view MemoryOptions[] = {"DISCARDABLE", "MOVEABLE",   "FIXED",  "PURE",
                                              "IMPURE",      "LOADONCALL", "PRELOAD"};

// Low byte first: the bytes 0x34 0x12 give 0x1234. The casts to unsigned char keep bytes from 0x80
// up from being sign-extended into the result. The caller must have checked that at + 1 is inside
// the bytes.
std::uint16_t ReadWord(std::string_view bytes, std::size_t at) {
  return static_cast<std::uint16_t>(static_cast<unsigned char>(bytes[at]) |
                                    static_cast<unsigned char>(bytes[at + 1]) << 8);
}

// The low word comes first, and four bytes from `at` must exist.
std::uint32_t ReadDoubleWord(std::string_view bytes, std::size_t at) {
  return static_cast<std::uint32_t>(ReadWord(bytes, at)) |
         static_cast<std::uint32_t>(ReadWord(bytes, at + 2)) << 16;
}

// An .ico file: a directory (reserved 0, type 1, a count) whose entries all
// point at images inside the file.
bool IsIconFile(std::string_view bytes) {
  // The size test comes first because the header reads that follow need these six bytes.
  if (bytes.size() < 6 || ReadWord(bytes, 0) != 0 || ReadWord(bytes, 2) != 1) {
    return false;
  }
  const std::size_t count = ReadWord(bytes, 4);
  // Each directory entry takes 16 bytes after the 6-byte header, so two images need at least 38
  // bytes. Passing this test keeps the entry reads in the loop within bounds.
  if (count == 0 || bytes.size() < 6 + 16 * count) {
    return false;
  }
  for (std::size_t i = 0; i < count; ++i) {
    const std::size_t entry = 6 + 16 * i;
    // Both values are widened to 64 bits so that their sum cannot wrap. An offset of 0xFFFFFFF0
    // with a size of 0x20 would add up to 0x10 in 32 bits and pass the test below.
    const std::uint64_t size = ReadDoubleWord(bytes, entry + 8);
    const std::uint64_t offset = ReadDoubleWord(bytes, entry + 12);
    if (size == 0 || offset + size > bytes.size()) {
      return false;
    }
  }
  return true;
}

// Parses one script and is then used up, because Parse moves the collected resources out. The
// preprocessor first turns the whole script into tokens; the statement methods then walk them
// through the reader. Each returns false at the first problem, after a message has been put in
// error_, and callers pass that false straight up.
class ScriptParser {
 public:
  // The reader is set up on a token list and macro table that are still empty; Run fills both
  // before ParseStatements looks at the first token.
  explicit ScriptParser(const LoadFile& loadFile)
      : preprocessor_(loadFile),
        reader_(preprocessor_.Tokens(), preprocessor_.Macros(), error_),
        loadFile_(loadFile) {}

  ParseResult Parse(std::string_view scriptName, std::string_view script) {
    ParseResult result;
    // Statements are read only if preprocessing succeeded. On failure the result carries the
    // message and no resources, even when some had already been parsed.
    if (!preprocessor_.Run(scriptName, script, error_) || !ParseStatements()) {
      result.error = error_;
      return result;
    }
    result.resources = std::move(resources_);
    return result;
  }

 private:
  bool Fail(const Token& at, const std::string& message) { return reader_.Fail(at, message); }
  const Token& Peek(std::size_t ahead = 0) const { return reader_.Peek(ahead); }
  const Token& Take() { return reader_.Take(); }
  bool ExpectComma() { return reader_.ExpectComma(); }
  bool ExpectString(std::string& text) { return reader_.ExpectString(text); }
  bool ParseExpression(std::uint32_t base, std::uint32_t& value) {
    return reader_.ParseExpression(base, value);
  }
  bool ParseInt(int& value, std::string_view what, int minimum, int maximum) {
    return reader_.ParseInt(value, what, minimum, maximum);
  }

  // Reads "x, y, width, height" and stops at the first part that fails. Positions may be negative
  // within signed 16 bits; sizes start at zero.
  bool ParseRectangle(int& x, int& y, int& width, int& height) {
    return ParseInt(x, "x", -32768, 32767) && ExpectComma() && ParseInt(y, "y", -32768, 32767) &&
           ExpectComma() && ParseInt(width, "width", 0, 32767) && ExpectComma() &&
           ParseInt(height, "height", 0, 32767);
  }

  // Accepts the options in any number and order, and stops before the first token that is not one,
  // leaving it for the caller.
  void SkipMemoryOptions() {
    while (Peek().kind == TokenKind::Name) {
      bool option = false;
      for (std::string_view name : MemoryOptions) {
        option = option || IsKeyword(Peek(), name);
      }
      if (!option) {
        return;
      }
      Take();
    }
  }

  bool ParseStatements() {
    while (Peek().kind != TokenKind::EndOfFile) {
      const Token& name = Take();
      // A resource may be named by a number or a quoted string as well as by a plain name; its
      // text serves as the name in each case.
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
    // Lookups return the first match, so a second dialog of the same name could never be found.
    // The comparison ignores case, so "About" and "ABOUT" clash.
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
    // Kept optional so that an explicit STYLE 0 is told apart from no STYLE at all; only the
    // latter gets the default style.
    std::optional<std::uint32_t> style;
    bool hasCaption = false;
    bool hasFont = false;
    // The header statements may come in any order, and a repeated one replaces the earlier value.
    // The loop ends only at BEGIN or an opening brace, or by failing.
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
    dialog.style = style.value_or(DefaultDialogStyle);
    // Applied after the loop because STYLE may follow CAPTION or FONT and would otherwise
    // overwrite these flags.
    if (hasCaption) {
      dialog.style |= WS_CAPTION;
    }
    if (hasFont) {
      dialog.style |= DS_SETFONT;
    }

    while (true) {
      const Token& token = Peek();
      if (IsKeyword(token, "END") || IsPunct(token, '}')) {
        Take();
        break;
      }
      if (token.kind == TokenKind::EndOfFile) {
        return Fail(token, "missing END of dialog '" + dialog.name + "'");
      }
      // Looks one token further to notice that the next resource has already begun. With END left
      // out before "ABOUT ICON", the message names the missing END instead of calling ABOUT an
      // unknown statement.
      if (IsKeyword(Peek(1), "DIALOG") || IsKeyword(Peek(1), "ICON")) {
        return Fail(token,
                    "missing END of dialog '" + dialog.name + "' before '" + token.text + "'");
      }
      if (!ParseControl(dialog)) {
        return false;
      }
    }
    // The dialog joins the set only once its END has been read, so a half-parsed one is never
    // stored.
    resources_.dialogs.push_back(std::move(dialog));
    return true;
  }

  // Reads one control in either of two forms. CONTROL spells out text, id, class, style and
  // rectangle in that order. The short statements take class and default style from the table,
  // then read an optional text, the id and the rectangle, with the style last and optional.
  bool ParseControl(DialogTemplate& dialog) {
    const Token& keyword = Take();
    ControlTemplate control;
    control.line = keyword.line;
    if (IsKeyword(keyword, "CONTROL")) {
      std::uint32_t style = 0;
      // The order of these calls is the order of the fields in the script. The base style is
      // handed to the expression as its starting value, so a NOT in the script can take WS_VISIBLE
      // away.
      if (!ExpectString(control.text) || !ExpectComma() ||
          !ParseInt(control.id, "id", -32768, 65535) || !ExpectComma() ||
          !ParseClassName(control.className) || !ExpectComma() ||
          !ParseExpression(ControlBaseStyle, style) || !ExpectComma() ||
          !ParseRectangle(control.x, control.y, control.width, control.height) ||
          !ParseExtendedStyle()) {
        return false;
      }
      control.style = style;
      dialog.controls.push_back(std::move(control));
      return true;
    }

    const ControlStatement* statement = nullptr;
    for (const ControlStatement& candidate : ControlStatements) {
      if (IsKeyword(keyword, candidate.keyword)) {
        statement = &candidate;
      }
    }
    if (statement == nullptr) {
      return Fail(keyword,
                  "unknown statement " + Describe(keyword) + " in dialog '" + dialog.name + "'");
    }
    control.className = statement->className;
    control.style = ControlBaseStyle | statement->defaultStyle;
    if (statement->hasText && (!ExpectString(control.text) || !ExpectComma())) {
      return false;
    }
    // The id range covers both ways of writing a 16-bit number, signed from -32768 and unsigned up
    // to 65535.
    if (!ParseInt(control.id, "id", -32768, 65535) || !ExpectComma() ||
        !ParseRectangle(control.x, control.y, control.width, control.height)) {
      return false;
    }
    if (IsPunct(Peek(), ',')) {
      Take();
      // The style built so far is the starting value, so written flags are added to it and NOT can
      // remove a default. "NOT WS_TABSTOP" on a PUSHBUTTON clears that flag and keeps the others.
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
      return reader_.FailExpected(token, "a control class");
    }
    // Upper-casing lets "Button" match "BUTTON" and gives the template the upper-case class name
    // its users compare with.
    className = AsciiUpper(token.text);
    for (std::string_view known : ControlClasses) {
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
    // The value must still be a valid expression, or the control fails; the result is then
    // dropped.
    Take();
    std::uint32_t ignored = 0;
    return ParseExpression(0, ignored);
  }

  bool ParseIcon(const Token& name) {
    if (resources_.FindIcon(name.text) != nullptr) {
      return Fail(name, "icon '" + name.text + "' defined twice");
    }
    SkipMemoryOptions();
    IconResource icon;
    icon.name = name.text;
    // Taken before ExpectString moves past it, so that the messages below point at the file name
    // and not at the token after it.
    const Token& file = Peek();
    if (!ExpectString(icon.fileName)) {
      return false;
    }
    std::optional<std::string> bytes = loadFile_(icon.fileName);
    if (!bytes) {
      return Fail(file, "cannot read icon file '" + icon.fileName + "'");
    }
    // Checked while parsing, so a damaged file is reported with its script line and a stored icon
    // has every directory entry pointing inside its bytes.
    if (!IsIconFile(*bytes)) {
      return Fail(file, "'" + icon.fileName + "' is not an icon file");
    }
    icon.bytes = std::move(*bytes);
    resources_.icons.push_back(std::move(icon));
    return true;
  }

  // The preprocessor owns the tokens the reader reads, so it comes first.
  std::string error_;
  ResourcePreprocessor preprocessor_;
  TokenReader reader_;
  // Only a reference, so the caller's function must outlive the parser. ParseResourceScript meets
  // this by using the parser within a single call.
  const LoadFile& loadFile_;
  ResourceSet resources_;
};

// Starts with an empty script name, which ProgramResources takes to mean that nothing has been
// named yet.
ProgramResourceNames& NamedResources() {
  static ProgramResourceNames names;
  return names;
}

ParseResult ParseProgramResources(const ProgramResourceNames& names) {
  ParseResult result;
  const std::string scriptName(names.scriptName);
  const std::optional<std::string_view> script = EmbeddedResourceFile(scriptName);
  if (!script) {
    result.error = scriptName + ": not embedded in the program";
    return result;
  }
  // One loader serves both #include lines and ICON statements, so each file the script names must
  // be embedded too. It returns a copy, as the parser wants to own the bytes.
  result = ParseResourceScript(
      scriptName, *script, [](std::string_view fileName) -> std::optional<std::string> {
        const std::optional<std::string_view> bytes = EmbeddedResourceFile(fileName);
        if (!bytes) {
          return std::nullopt;
        }
        return std::string(*bytes);
      });
  if (result.resources) {
    std::string missing = CheckProgramResources(names, *result.resources);
    if (!missing.empty()) {
      // A set lacking a required resource is dropped whole, so the result holds either resources
      // or an error, never both.
      result.resources.reset();
      result.error = std::move(missing);
    }
  }
  return result;
}

}  // namespace

ParseResult ParseResourceScript(std::string_view scriptName, std::string_view script,
                                const LoadFile& loadFile) {
  return ScriptParser(loadFile).Parse(scriptName, script);
}

void NameProgramResources(const ProgramResourceNames& names) { NamedResources() = names; }

std::string CheckProgramResources(const ProgramResourceNames& names, const ResourceSet& resources) {
  const std::string scriptName(names.scriptName);
  // Dialogs are checked before icons, each in table order, so the message names the first one
  // missing in that order.
  for (std::string_view dialog : names.dialogs) {
    if (resources.FindDialog(dialog) == nullptr) {
      return scriptName + ": no dialog template '" + std::string(dialog) + "'";
    }
  }
  for (std::string_view icon : names.icons) {
    if (resources.FindIcon(icon) == nullptr) {
      return scriptName + ": no icon '" + std::string(icon) + "'";
    }
  }
  return {};
}

const ResourceSet* ProgramResources(std::string* error) {
  // Parsed at the first use after the program named its script: the
  // program's tables, once named, stay as they are.
  if (NamedResources().scriptName.empty()) {
    if (error != nullptr) {
      *error = "the program named no resource script";
    }
    return nullptr;
  }
  // Initialised once, on the first call that gets past the name check; an earlier call without a
  // name does not fix the outcome. A failure is remembered like a success, and naming another
  // script afterwards changes nothing.
  static const ParseResult parsed = ParseProgramResources(NamedResources());
  if (!parsed.resources) {
    if (error != nullptr) {
      *error = parsed.error;
    }
    return nullptr;
  }
  // Points into the static result, so it stays valid until the program ends. On this path `*error`
  // is left as it was.
  return &*parsed.resources;
}

}  // namespace platform
