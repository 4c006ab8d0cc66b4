// The shipped resource script against an independent resource compiler: it
// must compile it, and what it compiles must be what our parser reads.

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <map>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "platform/core/posix/ascii.h"
#include "platform/core/resources/dialog_template.h"
#include "tests/support/temp_dir.h"

namespace platform {
namespace {

// An absolute path, so the check for the tool and both runs in the command use the same binary
// whatever PATH says.
constexpr const char* ResourceCompiler = "/usr/bin/x86_64-w64-mingw32-windres";

// The fields of one line of a script, split at the commas outside quotes;
// quoted fields keep their quotes.
std::vector<std::string> SplitFields(std::string_view line) {
  // Starting with one empty field keeps back() valid from the first character. An empty line gives
  // one empty field, and a trailing comma gives an empty last one.
  std::vector<std::string> fields(1);
  bool quoted = false;
  for (char c : line) {
    // A doubled quote inside a string flips the state twice and so leaves it unchanged: "a "", b",
    // 7 splits into two fields, not three.
    if (c == '"') {
      quoted = !quoted;
    }
    if (c == ',' && !quoted) {
      fields.emplace_back();
    } else {
      fields.back() += c;
    }
  }
  for (std::string& field : fields) {
    const std::size_t first = field.find_first_not_of(" \t");
    const std::size_t last = field.find_last_not_of(" \t\r");
    field = first == std::string::npos ? "" : field.substr(first, last - first + 1);
  }
  return fields;
}

// Drops the first and last characters without looking at them, so the field must still have its
// quotes. "Say ""hi""" becomes Say "hi", and a field of two characters or fewer becomes empty.
std::string Unquote(const std::string& field) {
  std::string text;
  for (std::size_t i = 1; i + 1 < field.size(); ++i) {
    text += field[i];
    if (field[i] == '"') {
      ++i;  // "" stands for one quote.
    }
  }
  return text;
}

// Base 0 lets the prefix decide: 0x10 is 16 and 10 is ten. A field that does not start with a
// number makes stol throw, which fails the test.
int Number(const std::string& field) { return static_cast<int>(std::stol(field, nullptr, 0)); }

// Read as unsigned because a style can use the top bit: 0x80000000 does not fit an int.
std::uint32_t Style(const std::string& field) {
  return static_cast<std::uint32_t>(std::stoul(field, nullptr, 0));
}

// Brings the three spellings of a control class, a statement keyword, a number or a quoted name,
// to the one upper-case name that the parser's controls carry. The quoted keys include their
// quotes because SplitFields keeps them.
std::string ClassOf(const std::string& keywordOrClass) {
  static const std::map<std::string, std::string> classes = {
      {"PUSHBUTTON", "BUTTON"},
      {"DEFPUSHBUTTON", "BUTTON"},
      {"AUTORADIOBUTTON", "BUTTON"},
      {"GROUPBOX", "BUTTON"},
      {"CTEXT", "STATIC"},
      {"LTEXT", "STATIC"},
      {"128", "BUTTON"},
      {"129", "EDIT"},
      {"130", "STATIC"},
      {"131", "LISTBOX"},
      {"133", "COMBOBOX"},
      {"\"BUTTON\"", "BUTTON"},
      {"\"EDIT\"", "EDIT"},
      {"\"STATIC\"", "STATIC"},
      {"\"LISTBOX\"", "LISTBOX"},
      {"\"COMBOBOX\"", "COMBOBOX"},
  };
  const auto found = classes.find(keywordOrClass);
  // The question mark keeps an unmapped class from matching a real one, so the className
  // comparison fails and shows what was read.
  return found == classes.end() ? "?" + keywordOrClass : found->second;
}

// The dialogs of a decompiled script, in which every style is a number.
std::map<std::string, DialogTemplate> ReadDecompiledDialogs(std::istream& in) {
  std::map<std::string, DialogTemplate> dialogs;
  // Points into the map. Inserting into a std::map does not move its other elements, so the
  // pointer holds while dialogs are added. Null means the current line is outside any dialog.
  DialogTemplate* dialog = nullptr;
  bool inBody = false;
  std::string line;
  while (std::getline(in, line)) {
    std::istringstream words(line);
    std::string first;
    words >> first;
    if (line.find(" DIALOG ") != std::string::npos) {
      const std::string name = Unquote(first);
      dialog = &dialogs[name];
      dialog->name = name;
      // "NAME" DIALOG MOVEABLE PURE DISCARDABLE x, y, w, h
      const std::vector<std::string> fields = SplitFields(line);
      // The keywords share the first field with x, so the number is what follows that field's last
      // space: a field ending in "DISCARDABLE 17" gives 17.
      dialog->x = Number(fields[0].substr(fields[0].find_last_of(' ') + 1));
      dialog->y = Number(fields[1]);
      dialog->width = Number(fields[2]);
      dialog->height = Number(fields[3]);
      inBody = false;
    } else if (dialog == nullptr) {
      // Lines of other resources, such as the icon data, are passed over until a DIALOG line sets
      // the pointer.
      continue;
    } else if (first == "STYLE") {
      words >> std::ws;
      std::string value;
      words >> value;
      dialog->style = Style(value);
    } else if (first == "CLASS" || first == "CAPTION") {
      // Taken from the whole line, not from the word stream, because a caption may contain spaces.
      // The closing quote has to end the line, since Unquote drops the last character.
      const std::string text = Unquote(line.substr(line.find('"')));
      (first == "CLASS" ? dialog->className : dialog->caption) = text;
    } else if (first == "FONT") {
      // Skips the five characters of "FONT ", leaving the point size and the quoted face name.
      const std::vector<std::string> fields = SplitFields(line.substr(5));
      dialog->fontPointSize = Number(fields[0]);
      dialog->fontName = Unquote(fields[1]);
    } else if (first == "BEGIN") {
      inBody = true;
    } else if (first == "END") {
      dialog = nullptr;
    } else if (inBody && !first.empty()) {
      // Cuts the line after the keyword, wherever the indentation puts it, so that field 0 is the
      // text alone. The style is then field 3 for CONTROL and field 6 for the short statements.
      const std::vector<std::string> fields =
          SplitFields(line.substr(line.find(first) + first.size()));
      ControlTemplate control;
      if (first == "CONTROL") {
        // CONTROL "text", id, class, style, x, y, w, h
        control.text = Unquote(fields[0]);
        control.id = Number(fields[1]);
        control.className = ClassOf(fields[2]);
        control.style = Style(fields[3]);
        control.x = Number(fields[4]);
        control.y = Number(fields[5]);
        control.width = Number(fields[6]);
        control.height = Number(fields[7]);
      } else {
        // KEYWORD "text", id, x, y, w, h, style
        control.text = Unquote(fields[0]);
        control.id = Number(fields[1]);
        control.className = ClassOf(first);
        control.x = Number(fields[2]);
        control.y = Number(fields[3]);
        control.width = Number(fields[4]);
        control.height = Number(fields[5]);
        control.style = Style(fields[6]);
      }
      // Script order is kept; the test pairs controls by index.
      dialog->controls.push_back(control);
    }
  }
  return dialogs;
}

TEST(ResourceCompilerTest, CompilesTheScriptAsOurParserReadsIt) {
  if (access(ResourceCompiler, X_OK) != 0) {
    GTEST_SKIP() << ResourceCompiler << " is not installed (scripts/setup.sh installs it)";
  }
  TempDir temp("seekpad-rc");
  const std::string resources = std::string(SEEKPAD_SOURCE_DIR) + "/resources";
  // Two runs: the first compiles the script to a binary .res, the second prints that as a script
  // again with the style names already worked out to numbers. With && a failure of either step
  // gives a nonzero status. The cd lets seekpad.rc and the files it names be found by relative
  // path.
  const std::string command = "cd '" + resources + "' && " + ResourceCompiler +
                              " --preprocessor=cpp -i seekpad.rc -O res -o '" + (temp / "a.res") +
                              "' && " + ResourceCompiler + " -i '" + (temp / "a.res") +
                              "' -O rc -o '" + (temp / "a.rc") + "'";
  ASSERT_EQ(std::system(command.c_str()), 0) << command;
  std::ifstream decompiled(temp / "a.rc");
  const std::map<std::string, DialogTemplate> compiled = ReadDecompiledDialogs(decompiled);

  std::string error;
  const ResourceSet* ours = ProgramResources(&error);
  ASSERT_NE(ours, nullptr) << error;
  // With equal counts and distinct names, finding each of our dialogs below also shows that the
  // compiler has no extra one.
  ASSERT_EQ(compiled.size(), ours->dialogs.size());
  for (const DialogTemplate& dialog : ours->dialogs) {
    SCOPED_TRACE(dialog.name);
    const auto found = compiled.find(dialog.name);
    ASSERT_NE(found, compiled.end());
    const DialogTemplate& theirs = found->second;
    EXPECT_EQ(dialog.style, theirs.style) << std::hex << dialog.style << " != " << theirs.style;
    EXPECT_EQ(dialog.x, theirs.x);
    EXPECT_EQ(dialog.y, theirs.y);
    EXPECT_EQ(dialog.width, theirs.width);
    EXPECT_EQ(dialog.height, theirs.height);
    // The compiler stores class names upper case; window classes ignore case.
    EXPECT_TRUE(platform::EqualIgnoringAsciiCase(dialog.className, theirs.className))
        << theirs.className;
    EXPECT_EQ(dialog.caption, theirs.caption);
    EXPECT_EQ(dialog.fontName, theirs.fontName);
    EXPECT_EQ(dialog.fontPointSize, theirs.fontPointSize);
    // Must stop the test on a mismatch, because the loop indexes both lists with the same i.
    ASSERT_EQ(dialog.controls.size(), theirs.controls.size());
    for (std::size_t i = 0; i < dialog.controls.size(); ++i) {
      const ControlTemplate& control = dialog.controls[i];
      const ControlTemplate& other = theirs.controls[i];
      SCOPED_TRACE(control.id);
      EXPECT_EQ(control.id, other.id);
      EXPECT_EQ(control.text, other.text);
      EXPECT_EQ(control.className, other.className);
      EXPECT_EQ(control.style, other.style) << std::hex << control.style << " != " << other.style;
      EXPECT_EQ(control.x, other.x);
      EXPECT_EQ(control.y, other.y);
      EXPECT_EQ(control.width, other.width);
      EXPECT_EQ(control.height, other.height);
    }
  }

  // The icon group holds the one 32 x 32 image in 16 colours.
  std::ifstream again(temp / "a.rc");
  const std::string text((std::istreambuf_iterator<char>(again)), std::istreambuf_iterator<char>());
  EXPECT_NE(text.find("\"MINIMIZE1\" 14 /* RT_GROUP_ICON */"), std::string::npos);
  // The escapes are octal: 040 is 32 and 020 is 16, so the entry reads width 32, height 32, 16
  // colours, then 1 plane and 4 bits a pixel.
  EXPECT_NE(text.find("\"\\040\\040\\020\\000\", 1, 4,"), std::string::npos);
}

}  // namespace
}  // namespace platform
