// The resource-script parser against the shipped script and against broken
// scripts, and the dialog-unit conversion.

#include <gtest/gtest.h>

#include <cstdint>
#include <fstream>
#include <iterator>
#include <map>
#include <optional>
#include <random>
#include <string>
#include <string_view>

#include "platform/core/resources/dialog_template.h"
#include "platform/core/resources/embedded_resources.h"
#include "resources/window_styles.h"

namespace platform {
namespace {

// The bits that the expected control styles below build on. The one control made with NOT
// WS_VISIBLE spells out WS_CHILD alone instead.
constexpr std::uint32_t Child = WS_CHILD | WS_VISIBLE;

// Binary mode keeps line ends and icon bytes as they are on disk. A file that cannot be opened
// reads as an empty string, so it shows up as a failed comparison and not as an error here.
std::string ReadSourceFile(const std::string& relativePath) {
  std::ifstream in(std::string(SEEKPAD_SOURCE_DIR) + "/" + relativePath, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// A parse of `script` as "test.rc", with the real style header and a small
// valid icon on hand, plus any further files.
ParseResult ParseTestScript(std::string_view script,
                            std::map<std::string, std::string> files = {}) {
  // emplace does nothing when the key exists, so a test can pass its own version of either file.
  // The map is taken by value, which leaves the caller's copy alone.
  files.emplace("window_styles.h", std::string(*EmbeddedResourceFile("window_styles.h")));
  files.emplace("seekpad.ico", std::string(*EmbeddedResourceFile("seekpad.ico")));
  // The parser gets at other files only through this callback. It captures the map by reference,
  // which is fine while the call lasts.
  return ParseResourceScript("test.rc", script,
                             [&files](std::string_view name) -> std::optional<std::string> {
                               const auto found = files.find(std::string(name));
                               if (found == files.end()) {
                                 // No value means the file does not exist, which the parser turns
                                 // into messages such as "cannot read included file 'nosuch.h'".
                                 return std::nullopt;
                               }
                               return found->second;
                             });
}

// Records a failure when the shipped script does not parse, but still returns a usable set, so
// callers need no null check. Their own checks then fail on the empty set.
const ResourceSet& Shipped() {
  std::string error;
  const ResourceSet* resources = ProgramResources(&error);
  EXPECT_NE(resources, nullptr) << error;
  // Static, because the function returns a reference that has to outlive the call.
  static const ResourceSet empty;
  return resources != nullptr ? *resources : empty;
}

TEST(ProgramResourcesTest, EmbeddedFilesAreTheSourceFiles) {
  for (const char* name : {"seekpad.rc", "window_styles.h", "control_ids.h", "seekpad.ico"}) {
    SCOPED_TRACE(name);
    const std::optional<std::string_view> embedded = EmbeddedResourceFile(name);
    ASSERT_TRUE(embedded.has_value());
    // Compares every byte, so an embedded copy that has fallen behind its source file fails here.
    EXPECT_EQ(*embedded, ReadSourceFile(std::string("resources/") + name));
  }
  // The lookup ignores case but not the extension: SEEKPAD.RC is found, seekpad.res is not.
  EXPECT_TRUE(EmbeddedResourceFile("SEEKPAD.RC").has_value());
  EXPECT_FALSE(EmbeddedResourceFile("seekpad.res").has_value());
}

TEST(ProgramResourcesTest, TemplatesInScriptOrder) {
  const ResourceSet& resources = Shipped();
  // Stops the test before the indexing below can run past the end.
  ASSERT_EQ(resources.dialogs.size(), 4u);
  EXPECT_EQ(resources.dialogs[0].name, "MAIN");
  EXPECT_EQ(resources.dialogs[1].name, "FINDLIST");
  EXPECT_EQ(resources.dialogs[2].name, "OPTIONSDIALOG");
  EXPECT_EQ(resources.dialogs[3].name, "ABOUTDIALOG");
  // Comparing addresses shows that FindDialog returns the element of the vector itself, not a
  // copy, and that it ignores case.
  EXPECT_EQ(resources.FindDialog("findlist"), &resources.dialogs[1]);
  EXPECT_EQ(resources.FindDialog("NOSUCH"), nullptr);
  // The same object comes back on a later call, so pointers into the set can be kept between
  // calls.
  EXPECT_EQ(ProgramResources(), &resources);
}

TEST(ProgramResourcesTest, TemplateHeaders) {
  // One row per template. Positions and sizes are in dialog units; an empty font name with size 0
  // stands for a template without a FONT statement, and only the row that names a font has
  // DS_SETFONT.
  struct Row {
    const char* name;
    std::uint32_t style;
    int x, y, width, height;
    const char* className;
    const char* caption;
    const char* fontName;
    int fontPointSize;
    std::size_t controlCount;
  };
  const Row rows[] = {
      {"MAIN", WS_POPUP | WS_VISIBLE | WS_CAPTION | WS_SYSMENU | WS_MINIMIZEBOX, 17, 22, 205, 167,
       "Seekpad", "Seekpad", "", 0, 10},
      {"FINDLIST", WS_POPUP | WS_VISIBLE | WS_CAPTION | WS_SYSMENU, 23, 67, 198, 63, "FilesFound",
       "N Files Found", "", 0, 3},
      {"OPTIONSDIALOG", WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME, 73, 49, 130, 59, "",
       "Seekpad Options", "", 0, 8},
      {"ABOUTDIALOG", WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME | DS_SETFONT, 7, 18, 207,
       170, "", "About Seekpad", "System", 10, 5},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    const DialogTemplate* dialog = Shipped().FindDialog(row.name);
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(dialog->style, row.style);
    EXPECT_EQ(dialog->x, row.x);
    EXPECT_EQ(dialog->y, row.y);
    EXPECT_EQ(dialog->width, row.width);
    EXPECT_EQ(dialog->height, row.height);
    EXPECT_EQ(dialog->className, row.className);
    EXPECT_EQ(dialog->caption, row.caption);
    EXPECT_EQ(dialog->fontName, row.fontName);
    EXPECT_EQ(dialog->fontPointSize, row.fontPointSize);
    // This is where a surplus control is noticed: the Controls test walks its own rows and would
    // not see one after the last row.
    EXPECT_EQ(dialog->controls.size(), row.controlCount);
  }
}

// Every control of every template, in template order, with its full style.
TEST(ProgramResourcesTest, Controls) {
  // x to height are the dialog units in the script, and pixels is what they must convert to. The
  // list box 107 has 5, 105, 196, 45, which times 2.5 is 12.5, 262.5, 490, 112.5 and rounds to 13,
  // 263, 490, 113.
  struct Row {
    const char* dialog;
    int id;
    const char* className;
    std::uint32_t style;
    const char* text;
    int x, y, width, height;
    PixelRect pixels;
  };
  // Within one dialog the rows have to stand in script order, because they are matched by position
  // and not by id: MAIN has 102 before 101.
  const Row rows[] = {
      {"MAIN",
       102,
       "BUTTON",
       Child | BS_AUTORADIOBUTTON,
       "File contents",
       114,
       0,
       58,
       11,
       {285, 0, 145, 28}},
      {"MAIN",
       101,
       "BUTTON",
       Child | BS_AUTORADIOBUTTON,
       "File name",
       37,
       1,
       46,
       10,
       {93, 3, 115, 25}},
      {"MAIN",
       103,
       "EDIT",
       Child | ES_LEFT | WS_BORDER | WS_TABSTOP,
       "EDIT",
       4,
       12,
       197,
       12,
       {10, 30, 493, 30}},
      {"MAIN",
       107,
       "LISTBOX",
       Child | LBS_NOTIFY | LBS_SORT | WS_BORDER | WS_VSCROLL,
       "LISTBOX",
       5,
       105,
       196,
       45,
       {13, 263, 490, 113}},
      {"MAIN", 108, "BUTTON", Child | BS_PUSHBUTTON, "Find", 5, 149, 42, 14, {13, 373, 105, 35}},
      {"MAIN",
       109,
       "BUTTON",
       Child | BS_PUSHBUTTON,
       "Cancel",
       56,
       149,
       42,
       14,
       {140, 373, 105, 35}},
      {"MAIN",
       110,
       "BUTTON",
       Child | BS_PUSHBUTTON,
       "Options...",
       108,
       149,
       42,
       14,
       {270, 373, 105, 35}},
      {"MAIN",
       111,
       "BUTTON",
       Child | BS_PUSHBUTTON,
       "About...",
       159,
       149,
       42,
       14,
       {398, 373, 105, 35}},
      {"MAIN",
       112,
       "BUTTON",
       Child | BS_GROUPBOX | WS_GROUP,
       "",
       4,
       24,
       197,
       61,
       {10, 60, 493, 153}},
      {"MAIN",
       105,
       "COMBOBOX",
       Child | CBS_DROPDOWN | WS_TABSTOP,
       "",
       4,
       89,
       197,
       54,
       {10, 223, 493, 135}},
      {"FINDLIST",
       400,
       "LISTBOX",
       Child | LBS_NOTIFY | WS_BORDER | WS_VSCROLL,
       "",
       3,
       3,
       191,
       40,
       {8, 8, 478, 100}},
      {"FINDLIST",
       401,
       "BUTTON",
       Child | BS_DEFPUSHBUTTON | WS_TABSTOP,
       "Launch",
       3,
       46,
       95,
       14,
       {8, 115, 238, 35}},
      {"FINDLIST",
       402,
       "BUTTON",
       Child | BS_PUSHBUTTON | WS_TABSTOP,
       "Cancel",
       101,
       46,
       93,
       14,
       {253, 115, 233, 35}},
      {"OPTIONSDIALOG",
       701,
       "BUTTON",
       Child | BS_GROUPBOX | WS_GROUP,
       "After launch",
       5,
       2,
       48,
       52,
       {13, 5, 120, 130}},
      {"OPTIONSDIALOG",
       702,
       "BUTTON",
       Child | BS_AUTORADIOBUTTON,
       "Normal",
       11,
       13,
       40,
       12,
       {28, 33, 100, 30}},
      {"OPTIONSDIALOG",
       703,
       "BUTTON",
       Child | BS_AUTORADIOBUTTON,
       "Minimize",
       11,
       26,
       40,
       12,
       {28, 65, 100, 30}},
      {"OPTIONSDIALOG",
       704,
       "BUTTON",
       Child | BS_AUTORADIOBUTTON,
       "Exit",
       11,
       39,
       40,
       12,
       {28, 98, 100, 30}},
      {"OPTIONSDIALOG",
       720,
       "BUTTON",
       Child | BS_DEFPUSHBUTTON | WS_TABSTOP,
       "OK",
       76,
       34,
       33,
       14,
       {190, 85, 83, 35}},
      {"OPTIONSDIALOG",
       710,
       "BUTTON",
       Child | BS_GROUPBOX | WS_GROUP,
       "Beep when found",
       59,
       2,
       65,
       22,
       {148, 5, 163, 55}},
      {"OPTIONSDIALOG",
       711,
       "BUTTON",
       Child | BS_AUTORADIOBUTTON,
       "On",
       68,
       11,
       23,
       12,
       {170, 28, 58, 30}},
      {"OPTIONSDIALOG",
       712,
       "BUTTON",
       Child | BS_AUTORADIOBUTTON,
       "Off",
       95,
       11,
       25,
       12,
       {238, 28, 63, 30}},
      {"ABOUTDIALOG",
       601,
       "EDIT",
       Child | WS_DISABLED | WS_TABSTOP | ES_MULTILINE | ES_READONLY | ES_CENTER,
       "Seekpad 1.0",
       40,
       7,
       126,
       10,
       {100, 18, 315, 25}},
      {"ABOUTDIALOG", 604, "STATIC", Child | SS_ICON, "MINIMIZE1", 22, 5, 13, 13, {55, 13, 33, 33}},
      {"ABOUTDIALOG",
       602,
       "EDIT",
       Child | WS_BORDER | WS_VSCROLL | WS_TABSTOP | ES_MULTILINE | ES_READONLY,
       "",
       5,
       23,
       196,
       112,
       {13, 58, 490, 280}},
      {"ABOUTDIALOG",
       603,
       "BUTTON",
       Child | BS_DEFPUSHBUTTON | WS_TABSTOP,
       "OK",
       88,
       152,
       31,
       14,
       {220, 380, 78, 35}},
  };
  // How many rows of each dialog have been used so far. operator[] starts a new dialog at 0.
  std::map<std::string, std::size_t> next;
  for (const Row& row : rows) {
    SCOPED_TRACE(std::string(row.dialog) + " " + std::to_string(row.id));
    const DialogTemplate* dialog = Shipped().FindDialog(row.dialog);
    ASSERT_NE(dialog, nullptr);
    // The increment comes after the read, so the third MAIN row, id 103, is checked against
    // controls[2].
    const std::size_t index = next[row.dialog]++;
    // Guards the index on the next line when a template has fewer controls than the table has
    // rows.
    ASSERT_LT(index, dialog->controls.size());
    const ControlTemplate& control = dialog->controls[index];
    EXPECT_EQ(control.id, row.id);
    EXPECT_EQ(control.className, row.className);
    EXPECT_EQ(control.style, row.style) << std::hex << control.style << " != " << row.style;
    EXPECT_EQ(control.text, row.text);
    EXPECT_EQ(control.x, row.x);
    EXPECT_EQ(control.y, row.y);
    EXPECT_EQ(control.width, row.width);
    EXPECT_EQ(control.height, row.height);
    // Converts the parsed values, so this covers the parser and the unit conversion together.
    const PixelRect pixels =
        DialogRectToPixels(control.x, control.y, control.width, control.height);
    EXPECT_EQ(pixels.x, row.pixels.x);
    EXPECT_EQ(pixels.y, row.pixels.y);
    EXPECT_EQ(pixels.width, row.pixels.width);
    EXPECT_EQ(pixels.height, row.pixels.height);
  }

  // The notice line's wording is ours; its place and style are not.
  const DialogTemplate* about = Shipped().FindDialog("ABOUTDIALOG");
  ASSERT_NE(about, nullptr);
  ASSERT_EQ(about->controls.size(), 5u);
  // The fifth control, which the table leaves out. Its text only has to be non-empty; its id,
  // class, style and rectangle are fixed.
  const ControlTemplate& notice = about->controls[4];
  EXPECT_EQ(notice.id, 605);
  EXPECT_EQ(notice.className, "STATIC");
  EXPECT_EQ(notice.style, Child | SS_CENTER | WS_GROUP);
  EXPECT_FALSE(notice.text.empty());
  EXPECT_EQ(notice.x, 30);
  EXPECT_EQ(notice.y, 140);
  EXPECT_EQ(notice.width, 146);
  EXPECT_EQ(notice.height, 8);
}

// Reads size bytes starting at `at`, lowest byte first. The caller must make sure that they lie
// within the view, and size can be at most 4, or the high bytes would be shifted out.
std::uint32_t LittleEndian(std::string_view bytes, std::size_t at, int size) {
  std::uint32_t value = 0;
  // Goes from the last byte to the first, shifting what it has up by 8 each time: the bytes 28 00
  // 00 00 (hex) give 0, 0, 0 and then 0x28, which is 40.
  for (int i = size - 1; i >= 0; --i) {
    // The cast matters for bytes from 0x80 up: a signed char would be sign-extended and set all
    // the higher bits.
    value = value << 8 | static_cast<unsigned char>(bytes[at + static_cast<std::size_t>(i)]);
  }
  return value;
}

// One 32 x 32 image in 16 colours: 4 bits a pixel, a 16-entry palette, the
// XOR bitmap and the AND mask (double height in the bitmap header).
TEST(ProgramResourcesTest, IconIsOne32By32SixteenColourImage) {
  // Asked for in lower case although the statement's name is MINIMIZE1: icon names ignore case as
  // dialog names do.
  const IconResource* icon = Shipped().FindIcon("minimize1");
  ASSERT_NE(icon, nullptr);
  EXPECT_EQ(icon->fileName, "seekpad.ico");
  EXPECT_EQ(Shipped().FindIcon("MINIMIZE2"), nullptr);
  const std::string_view bytes = icon->bytes;
  // 22 bytes are the 6-byte file header and one 16-byte directory entry, which the reads up to
  // offset 18 need.
  ASSERT_GE(bytes.size(), 22u);
  EXPECT_EQ(LittleEndian(bytes, 0, 2), 0u);
  EXPECT_EQ(LittleEndian(bytes, 2, 2), 1u);
  // Exactly one image. The fields read below belong to the first entry, which starts at byte 6.
  ASSERT_EQ(LittleEndian(bytes, 4, 2), 1u);
  EXPECT_EQ(LittleEndian(bytes, 6, 1), 32u);
  EXPECT_EQ(LittleEndian(bytes, 7, 1), 32u);
  EXPECT_EQ(LittleEndian(bytes, 8, 1), 16u);
  // Length of the image data, followed by its offset from the start of the file: bytes 8 and 12 of
  // the directory entry.
  const std::uint32_t size = LittleEndian(bytes, 14, 4);
  const std::uint32_t offset = LittleEndian(bytes, 18, 4);
  // 40 header bytes, 16 palette entries of 4 bytes, 32 rows of 16 bytes for the colours and 32
  // rows of 4 bytes for the mask: 40 + 64 + 512 + 128 = 744. Both row lengths are multiples of 4
  // already, so no padding comes in.
  constexpr std::uint32_t ImageSize = 40 + 16 * 4 + 32 * 16 + 32 * 4;
  ASSERT_EQ(size, ImageSize);
  // The image must end exactly where the file does. Together with the size check this keeps every
  // later read inside the bytes.
  ASSERT_EQ(offset + size, bytes.size());
  EXPECT_EQ(LittleEndian(bytes, offset, 4), 40u);
  EXPECT_EQ(LittleEndian(bytes, offset + 4, 4), 32u);
  EXPECT_EQ(LittleEndian(bytes, offset + 8, 4), 64u);
  EXPECT_EQ(LittleEndian(bytes, offset + 14, 2), 4u);
  // Compression 0 means plain pixels, which is what lets the loop below pick colours straight out
  // of the bitmap.
  EXPECT_EQ(LittleEndian(bytes, offset + 16, 4), 0u);

  // The picture is drawn: the mask leaves some pixels transparent and some
  // opaque, and the opaque ones use more than one colour.
  const std::string_view xorBitmap = bytes.substr(offset + 40 + 64, 32 * 16);
  const std::string_view andMask = bytes.substr(offset + 40 + 64 + 32 * 16, 32 * 4);
  int transparent = 0;
  // Counts opaque pixels by palette index, so its size is the number of different indices in use.
  // Bitmap rows are stored bottom up, but these counts do not depend on the row order.
  std::map<int, int> colours;
  for (int y = 0; y < 32; ++y) {
    for (int x = 0; x < 32; ++x) {
      const auto maskByte =
          static_cast<unsigned char>(andMask[static_cast<std::size_t>(y * 4 + x / 8)]);
      // The leftmost pixel is the highest bit. For x = 10 the byte is 10 / 8 = 1 within the row
      // and the shift is 7 - 2 = 5. A set bit means transparent.
      if ((maskByte >> (7 - x % 8)) & 1) {
        ++transparent;
        // The colour under a transparent pixel is not seen, so it must not count as used.
        continue;
      }
      const auto pair =
          static_cast<unsigned char>(xorBitmap[static_cast<std::size_t>(y * 16 + x / 2)]);
      // Two pixels share a byte, the left one in the high half: y = 1, x = 3 reads byte 16 + 1 =
      // 17 and takes its low four bits.
      ++colours[x % 2 == 0 ? pair >> 4 : pair & 0x0F];
    }
  }
  EXPECT_GT(transparent, 0);
  EXPECT_LT(transparent, 32 * 32);
  EXPECT_GE(colours.size(), 4u);
}

TEST(ProgramResourcesTest, CheckNamesTheMissingResource) {
  // A script that parses but lacks OPTIONSDIALOG: the parser does not know which resources the
  // program needs, and CheckProgramResources does. Not const, because the parsed set is changed
  // below to repair one gap and open another.
  ParseResult parsed = ParseTestScript(
      "#include \"window_styles.h\"\n"
      "MAIN DIALOG 0, 0, 10, 10\nBEGIN\nEND\n"
      "FINDLIST DIALOG 0, 0, 10, 10\nBEGIN\nEND\n"
      "ABOUTDIALOG DIALOG 0, 0, 10, 10\nBEGIN\nEND\n"
      "MINIMIZE1 ICON \"seekpad.ico\"\n");
  ASSERT_TRUE(parsed.resources) << parsed.error;
  constexpr std::string_view Dialogs[] = {"MAIN", "FINDLIST", "OPTIONSDIALOG", "ABOUTDIALOG"};
  constexpr std::string_view Icons[] = {"MINIMIZE1"};
  const ProgramResourceNames names{"test.rc", Dialogs, Icons};
  EXPECT_EQ(CheckProgramResources(names, *parsed.resources),
            "test.rc: no dialog template 'OPTIONSDIALOG'");

  parsed.resources->dialogs.push_back(DialogTemplate{});
  // Mixed case and last in the list: neither the case nor the position of a template matters to
  // the check. An empty string means nothing is missing.
  parsed.resources->dialogs.back().name = "OptionsDialog";
  EXPECT_EQ(CheckProgramResources(names, *parsed.resources), "");
  parsed.resources->icons.clear();
  EXPECT_EQ(CheckProgramResources(names, *parsed.resources), "test.rc: no icon 'MINIMIZE1'");
}

// What a resource compiler makes of the statements: the defaults each short
// statement adds, NOT taking bits away, CAPTION and FONT adding theirs, the
// default dialog style, and the grammar's variants.
TEST(ResourceScriptTest, StatementsAndDefaults) {
  // The script numbers its lines through the \n in each literal, and the expected line values
  // depend on that. It mixes in the variants on purpose: a lower-case keyword, braces for BEGIN
  // and END, an L suffix, a bare class name and a STYLE on the header's own line.
  const ParseResult parsed = ParseTestScript(
      "// A comment line.\n"
      "#include \"window_styles.h\"\n"
      "#define IDC_BASE 0x10L\n"
      "#define IDC_NAME (IDC_BASE + 2)\n"
      "Sample DIALOG DISCARDABLE 1, 2, 30, 40\n"
      "caption \"Say \"\"hi\"\"\"\n"
      "FONT 8, \"Helv\"\n"
      "{\n"
      "  PUSHBUTTON \"P\", 1, 0, 0, 1, 1\n"
      "  DEFPUSHBUTTON \"D\", 2, 0, 0, 1, 1, WS_GROUP\n"
      "  AUTORADIOBUTTON \"R\", 3, 0, 0, 1, 1, WS_DISABLED\n"
      "  AUTOCHECKBOX \"C\", 4, 0, 0, 1, 1\n"
      "  GROUPBOX \"G\", 5, 0, 0, 1, 1\n"
      "  LTEXT \"L\", 6, 0, 0, 1, 1, NOT WS_GROUP\n"
      "  RTEXT \"T\", 7, 0, 0, 1, 1\n"
      "  EDITTEXT IDC_NAME, -4, 0, 1, 1, ES_MULTILINE | NOT WS_BORDER\n"
      "  CONTROL \"X\", -1, button, BS_CHECKBOX | NOT WS_VISIBLE, 0, 0, 1, 1, 0\n"
      "  CONTROL \"\", 9, \"ComboBox\", CBS_DROPDOWNLIST, 0, 0, 1, 1\n"
      "  /* A comment\n     over two lines. */\n"
      "}\n"
      "Second DIALOG 0, 0, 1, 1 STYLE WS_CHILD BEGIN END\n");
  ASSERT_TRUE(parsed.resources) << parsed.error;
  ASSERT_EQ(parsed.resources->dialogs.size(), 2u);
  const DialogTemplate& dialog = parsed.resources->dialogs[0];
  EXPECT_EQ(dialog.name, "Sample");
  EXPECT_EQ(dialog.line, 5);
  // Sample has no STYLE, so it starts from the default WS_POPUP | WS_BORDER | WS_SYSMENU; CAPTION
  // then adds WS_CAPTION and FONT adds DS_SETFONT.
  EXPECT_EQ(dialog.style, WS_POPUP | WS_BORDER | WS_SYSMENU | WS_CAPTION | DS_SETFONT);
  EXPECT_EQ(dialog.caption, "Say \"hi\"");
  EXPECT_EQ(dialog.fontName, "Helv");
  EXPECT_EQ(dialog.fontPointSize, 8);
  // An explicit STYLE replaces the default instead of adding to it, so only WS_CHILD remains.
  EXPECT_EQ(parsed.resources->dialogs[1].style, WS_CHILD);

  struct Row {
    int id;
    const char* className;
    std::uint32_t style;
    int line;
  };
  // Styles given in a statement are added to its defaults, as WS_GROUP is to WS_TABSTOP for id 2.
  // NOT removes a default: LTEXT loses the WS_GROUP that RTEXT keeps, and EDITTEXT loses
  // WS_BORDER. CONTROL adds only Child, so ids -1 and 9 have no WS_TABSTOP. The id 0x12 is
  // IDC_NAME, 0x10 + 2.
  const Row rows[] = {
      {1, "BUTTON", Child | BS_PUSHBUTTON | WS_TABSTOP, 9},
      {2, "BUTTON", Child | BS_DEFPUSHBUTTON | WS_TABSTOP | WS_GROUP, 10},
      {3, "BUTTON", Child | BS_AUTORADIOBUTTON | WS_TABSTOP | WS_DISABLED, 11},
      {4, "BUTTON", Child | BS_AUTOCHECKBOX | WS_TABSTOP, 12},
      {5, "BUTTON", Child | BS_GROUPBOX, 13},
      {6, "STATIC", Child | SS_LEFT, 14},
      {7, "STATIC", Child | SS_RIGHT | WS_GROUP, 15},
      {0x12, "EDIT", Child | ES_LEFT | ES_MULTILINE | WS_TABSTOP, 16},
      {-1, "BUTTON", WS_CHILD | BS_CHECKBOX, 17},
      {9, "COMBOBOX", Child | CBS_DROPDOWNLIST, 18},
  };
  // The loop below uses one index for both lists, so the lengths have to agree first.
  ASSERT_EQ(dialog.controls.size(), std::size(rows));
  for (std::size_t i = 0; i < std::size(rows); ++i) {
    SCOPED_TRACE(rows[i].id);
    EXPECT_EQ(dialog.controls[i].id, rows[i].id);
    EXPECT_EQ(dialog.controls[i].className, rows[i].className);
    EXPECT_EQ(dialog.controls[i].style, rows[i].style)
        << std::hex << dialog.controls[i].style << " != " << rows[i].style;
    EXPECT_EQ(dialog.controls[i].line, rows[i].line);
  }
  // The EDITTEXT, a statement without a text field, so its list starts with the id. Coordinates
  // may be negative.
  EXPECT_EQ(dialog.controls[7].x, -4);
  // A CONTROL with one more number after its height; the extra field is accepted and leaves the
  // text as it was.
  EXPECT_EQ(dialog.controls[8].text, "X");
}

// Each broken script fails with one message naming the file and line.
TEST(ResourceScriptTest, MalformedScriptsNameTheLine) {
  const std::string head = "#include \"window_styles.h\"\nD DIALOG 0, 0, 10, 10\nBEGIN\n";
  // The label only identifies the row in a failure. The error is compared as a whole, so a change
  // to the parser's wording has to be made here too.
  struct Row {
    const char* label;
    std::string script;
    std::string error;
  };
  const Row rows[] = {
      {"unterminated string", head + "  PUSHBUTTON \"OK, 1, 0, 0, 1, 1\nEND\n",
       "test.rc:4: unterminated string"},
      {"unknown statement", head + "  PUSHBUTTON \"OK\", 1, 0, 0, 1, 1\n  BUTTON \"B\", 2\nEND\n",
       "test.rc:5: unknown statement 'BUTTON' in dialog 'D'"},
      {"unknown statement before BEGIN", "D DIALOG 0, 0, 1, 1\nMENU M\nBEGIN\nEND\n",
       "test.rc:2: unknown statement 'MENU' in dialog 'D'"},
      {"unknown resource type", "M MENU\nBEGIN\nEND\n",
       "test.rc:1: unknown statement: expected DIALOG or ICON after 'M', found 'MENU'"},
      {"missing END at end of file", head + "  PUSHBUTTON \"OK\", 1, 0, 0, 1, 1\n",
       "test.rc:5: missing END of dialog 'D'"},
      {"missing END before the next dialog",
       head + "  PUSHBUTTON \"OK\", 1, 0, 0, 1, 1\nE DIALOG 0, 0, 1, 1\nBEGIN\nEND\n",
       "test.rc:5: missing END of dialog 'D' before 'E'"},
      {"bad number", head + "  PUSHBUTTON \"OK\", 1, 0, 0x, 1, 1\nEND\n",
       "test.rc:4: bad number '0x'"},
      {"number with letters", head + "  PUSHBUTTON \"OK\", 12ab, 0, 0, 1, 1\nEND\n",
       "test.rc:4: bad number '12ab'"},
      {"number too large", "D DIALOG 0, 0, 4294967296, 1\nBEGIN\nEND\n",
       "test.rc:1: bad number '4294967296'"},
      {"size out of range", "D DIALOG 0, 0, 40000, 1\nBEGIN\nEND\n",
       "test.rc:1: width 40000 out of range"},
      {"text where a number belongs", head + "  PUSHBUTTON \"OK\", \"1\", 0, 0, 1, 1\nEND\n",
       "test.rc:4: expected a number, found \"1\""},
      {"unknown style name", head + "  PUSHBUTTON \"OK\", 1, 0, 0, 1, 1, WS_TABSTOPP\nEND\n",
       "test.rc:4: unknown name 'WS_TABSTOPP'"},
      {"style name without the header", "D DIALOG 0, 0, 1, 1\nSTYLE WS_POPUP\nBEGIN\nEND\n",
       "test.rc:2: unknown name 'WS_POPUP'"},
      {"missing comma", head + "  PUSHBUTTON \"OK\", 1, 0, 0, 1\n  1\nEND\n",
       "test.rc:4: expected ',' after '1'"},
      {"cut short", head + "  PUSHBUTTON \"OK\", 1,\n", "test.rc:4: expected a number after ','"},
      {"unknown control class", head + "  CONTROL \"\", 1, \"SysListView32\", 0, 0, 0, 1, 1\nEND\n",
       "test.rc:4: unknown control class 'SysListView32'"},
      {"missing icon file", "MINIMIZE1 ICON \"missing.ico\"\n",
       "test.rc:1: cannot read icon file 'missing.ico'"},
      {"icon file that is no icon", "\n\nI ICON \"seekpad.rc\"\n",
       "test.rc:3: 'seekpad.rc' is not an icon file"},
      {"missing include file", "#include \"nosuch.h\"\n",
       "test.rc:1: cannot read included file 'nosuch.h'"},
      {"line in the included header", "#include \"broken.h\"\n", "broken.h:2: bad number '0xZZ'"},
      {"text in a header", "#include \"prose.h\"\n",
       "prose.h:1: only preprocessor lines belong in an included file, found 'int'"},
      {"unknown directive", "#pragma code_page(1252)\n", "test.rc:1: unknown directive #pragma"},
      {"missing #endif", "#ifndef X\n#define X\n", "test.rc:3: missing #endif"},
      {"unterminated comment", "/* open\n\nD DIALOG 0, 0, 1, 1\n",
       "test.rc:1: unterminated comment"},
      {"duplicate dialog", "D DIALOG 0,0,1,1 BEGIN END\nd DIALOG 0,0,1,1 BEGIN END\n",
       "test.rc:2: dialog 'd' defined twice"},
      {"stray character", head + "  PUSHBUTTON \"OK\"; 1, 0, 0, 1, 1\nEND\n",
       "test.rc:4: unexpected character ';'"},
  };
  // The extra files that some rows ask for. The seekpad.rc here is plain text, there to be refused
  // when an ICON statement names it.
  const std::map<std::string, std::string> files = {
      {"broken.h", "#define A 1\n#define B 0xZZ\n"},
      {"prose.h", "int x;\n"},
      {"seekpad.rc", "MAIN DIALOG 0, 0, 1, 1\n"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.label);
    const ParseResult parsed = ParseTestScript(row.script, files);
    // A failed parse must hand back no resources at all, not the dialogs read before the error.
    EXPECT_FALSE(parsed.resources.has_value());
    EXPECT_EQ(parsed.error, row.error);
  }
}

// "test.rc:12: message" or the same for the style header.
bool NamesFileAndLine(std::string_view error) {
  // The error may arise in the script or in the header it includes, so both names are accepted.
  // Any other start returns false.
  for (std::string_view file : {"test.rc:", "window_styles.h:"}) {
    if (error.substr(0, file.size()) == file) {
      // The view is a copy of the caller's, so moving its start changes nothing outside.
      error.remove_prefix(file.size());
      std::size_t digits = 0;
      while (digits < error.size() && error[digits] >= '0' && error[digits] <= '9') {
        ++digits;
      }
      // For "test.rc:12: message" the rest is "12: message": two digits, then ": ", then at least
      // one more character. The last comparison rejects a position without a message.
      return digits > 0 && error.substr(digits, 2) == ": " && error.size() > digits + 2;
    }
  }
  return false;
}

// Damaged copies of the shipped script never crash the parser, and each
// one either parses or fails with a message that names a file and a line.
TEST(ResourceScriptTest, DamagedScriptsFailCleanly) {
  const std::string script(*EmbeddedResourceFile("seekpad.rc"));
  // Tokens that open or close something, numbers that are incomplete or too large, a control
  // character, and a long run of parentheses that tries the parser on deep nesting.
  const std::string pieces[] = {"\"",
                                "\n",
                                ",",
                                "|",
                                "(",
                                ")",
                                "{",
                                "}",
                                "#",
                                "-",
                                "~",
                                "/*",
                                "0x",
                                "NOT ",
                                "END",
                                "BEGIN",
                                "99999999999",
                                "\\",
                                "\x01",
                                "DIALOG",
                                "((((((((((((((((((((((((((((((((((((((((((((("
                                "(((((((((((((((((((((((("};
  // A fixed seed: the standard defines the output of mt19937, so each run damages the script in
  // the same way and a failing round can be repeated.
  std::mt19937 random(1234);
  int failures = 0;
  for (int round = 0; round < 400; ++round) {
    std::string damaged = script;
    // One, two or three edits, cycling with the round. Later edits work on the text already
    // damaged.
    for (int edit = 0; edit < 1 + round % 3; ++edit) {
      const std::size_t at = random() % damaged.size();
      switch (random() % 3) {
        case 0:
          // Removes 1 to 8 characters; erase stops at the end of the string when fewer are left.
          damaged.erase(at, 1 + random() % 8);
          break;
        case 1:
          damaged.insert(at, pieces[random() % std::size(pieces)]);
          break;
        default:
          // Cuts the script off at this point, as a file that was only partly written would be.
          damaged.resize(at);
          break;
      }
    }
    const ParseResult parsed = ParseTestScript(damaged);
    // Both outcomes are allowed, because an edit can fall in a comment and do no harm. What is not
    // allowed is a failure without a position or a success that carries an error.
    if (!parsed.resources) {
      ++failures;
      EXPECT_TRUE(NamesFileAndLine(parsed.error)) << parsed.error;
    } else {
      EXPECT_EQ(parsed.error, "");
    }
  }
  // Most damage must be noticed; a parser that accepts anything fails here.
  EXPECT_GT(failures, 200);
}

TEST(DialogUnitsTest, RoundsAsMulDivDoes) {
  // The table ends with the limits of a signed 16-bit number: 32767 × 2.5 is 81917.5 and rounds to
  // 81918, and -32768 × 2.5 is exactly -81920. The negative odd rows catch a conversion that
  // rounds halves upward, which would make -1 into -2 and not -3.
  struct Row {
    int units;
    int pixels;
  };
  // 2.5 pixels a unit: odd units land on a half, which goes away from zero.
  const Row rows[] = {
      {0, 0},   {1, 3},   {2, 5},   {3, 8},    {4, 10},        {5, 13},          {197, 493},
      {-1, -3}, {-2, -5}, {-3, -8}, {-5, -13}, {32767, 81918}, {-32768, -81920},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.units);
    EXPECT_EQ(DialogUnitsToPixels(row.units), row.pixels);
  }

  // Position and size use the same two values, 1 and 3, so equal inputs must give equal results:
  // 2.5 becomes 3 and 7.5 becomes 8 in both places.
  const PixelRect rect = DialogRectToPixels(1, 3, 1, 3);
  EXPECT_EQ(rect.x, 3);
  EXPECT_EQ(rect.y, 8);
  // Converted on its own, not as the difference of two converted edges
  // (which would be 5 - 3 = 2 for the width and 15 - 8 = 7 for the height).
  EXPECT_EQ(rect.width, 3);
  EXPECT_EQ(rect.height, 8);
}

}  // namespace
}  // namespace platform
