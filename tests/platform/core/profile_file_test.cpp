// The in-memory profile file: Windows lookup rules, updates that keep every
// other byte, and values that read back as written.

#include "platform/core/profile/profile_file.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace platform {
namespace {

// Exercises ProfileFile wholly in memory: text goes in through the constructor, Value,
// CommandValue and KeyNames look things up, SetValue edits, and Serialise gives the bytes back.
// SetValue answers whether the text changed, already held the value or refused it, and the tests
// check the bytes as well as the answer. This sample packs the awkward lines into one text that
// the lookup, key list and update tests share, so a line changed here can alter what all three
// expect.
constexpr std::string_view Sample =
    "; settings of the sample\r\n"
    "stray=before any section\r\n"
    "[Options]\r\n"
    "  SearchFor = Name  \r\n"
    "Quoted=\"  padded  \"\r\n"
    "Single='x'\r\n"
    "Mismatched=\"open\r\n"
    "Path=C:\\DOCS\\a b.txt\r\n"
    "Semi=a;b ; c\r\n"
    ";Hidden=comment\r\n"
    "no equals sign here\r\n"
    "Dup=first\r\n"
    "dup=second\r\n"
    "Empty=\r\n"
    "\r\n"
    "[options]\r\n"
    "OnlyInSecond=yes\r\n"
    "[Tabs]\r\n"
    "\tkey\t=\tvalue\t\r\n"
    "[Dos]\r\n"
    "Beep=On\x1A";

TEST(ProfileFileTest, LooksUpAsWindowsDoes) {
  ProfileFile file{std::string(Sample)};
  struct Case {
    const char* label;
    const char* section;
    const char* key;
    // An optional keeps two outcomes apart: Empty is found and gives an empty string, while
    // Nothing is not found and gives nullopt.
    std::optional<std::string> expected;
  };
  const Case cases[] = {
      {"blanks around name and value are trimmed", "Options", "SearchFor", "Name"},
      {"sections and keys ignore ASCII case", "OPTIONS", "searchfor", "Name"},
      {"names given with blanks are trimmed", " Options ", " SearchFor ", "Name"},
      {"one pair of double quotes is removed", "Options", "Quoted", "  padded  "},
      {"one pair of single quotes is removed", "Options", "Single", "x"},
      {"a lone quote stays", "Options", "Mismatched", "\"open"},
      {"backslashes and blanks inside are ordinary", "Options", "Path", "C:\\DOCS\\a b.txt"},
      {"a semicolon inside a value is no comment", "Options", "Semi", "a;b ; c"},
      {"a commented key is not a key", "Options", ";Hidden", std::nullopt},
      {"a line without = cannot be looked up", "Options", "no equals sign here", std::nullopt},
      {"the first of duplicate keys wins", "Options", "DUP", "first"},
      {"an empty value is found, not defaulted", "Options", "Empty", ""},
      {"only the first of duplicate sections is searched", "Options", "OnlyInSecond", std::nullopt},
      {"keys before any section belong to none", "", "stray", std::nullopt},
      {"tabs count as blanks", "Tabs", "key", "value"},
      {"the Ctrl-Z that ends a DOS file is in no value", "Dos", "Beep", "On"},
      {"a missing section", "Nowhere", "SearchFor", std::nullopt},
      {"a missing key", "Options", "Nothing", std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    EXPECT_EQ(file.Value(c.section, c.key), c.expected);
  }
}

// A command line read as any value loses quotes at both ends; read as a
// command it keeps double quotes that group words among others.
TEST(ProfileFileTest, CommandValuesKeepTheQuotesThatGroupWords) {
  struct Case {
    const char* label;
    std::string written;
    std::optional<std::string> value;
    // Differs from value when double quotes remain inside a double-quoted text. For "a"b" Value
    // takes off the outer pair and gives a"b, but CommandValue leaves all three quotes, as the
    // outer two may belong to different words. One pair is taken at most: single quotes around two
    // quoted words go and the double ones then stay.
    std::optional<std::string> command;
  };
  const Case cases[] = {
      {"a value wholly in double quotes", "\"prog ^.txt\"", "prog ^.txt", "prog ^.txt"},
      {"a value wholly in single quotes", "'prog ^.txt'", "prog ^.txt", "prog ^.txt"},
      {"blanks outside the quotes", " \t\"prog ^.txt\" ", "prog ^.txt", "prog ^.txt"},
      {"two quoted words", "\"/opt/my tools/rec\" \"^.md\"", "/opt/my tools/rec\" \"^.md",
       "\"/opt/my tools/rec\" \"^.md\""},
      {"three quotes", "\"a\"b\"", "a\"b", "\"a\"b\""},
      {"a quoted program, the file unquoted", "\"/opt/my tools/rec\" ^.md",
       "\"/opt/my tools/rec\" ^.md", "\"/opt/my tools/rec\" ^.md"},
      {"quoted words inside single quotes", "'\"/opt/my tools/rec\" \"^.md\"'",
       "\"/opt/my tools/rec\" \"^.md\"", "\"/opt/my tools/rec\" \"^.md\""},
      {"an empty pair", "\"\"", "", ""},
      {"a lone quote", "\"", "\"", "\""},
      {"no quotes", "prog ^.txt", "prog ^.txt", "prog ^.txt"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    // The text is built directly rather than through SetValue, so the parser meets the quotes just
    // as the row spells them.
    ProfileFile file{"[Extensions]\r\nk=" + c.written + "\r\n"};
    EXPECT_EQ(file.Value("Extensions", "k"), c.value);
    EXPECT_EQ(file.CommandValue("Extensions", "k"), c.command);
  }
  EXPECT_EQ(ProfileFile("[Extensions]\n").CommandValue("Extensions", "k"), std::nullopt);
}

TEST(ProfileFileTest, KeyNamesInFileOrderEachOnce) {
  ProfileFile file{std::string(Sample)};
  // Dup stands for dup as well, in the spelling met first. The commented line, the line without an
  // equals sign and the key of the second [options] section are left out.
  std::vector<std::string_view> expected = {"SearchFor", "Quoted", "Single", "Mismatched",
                                            "Path",      "Semi",   "Dup",    "Empty"};
  EXPECT_EQ(file.KeyNames("options"), expected);
  EXPECT_TRUE(file.KeyNames("Nowhere").empty());
  EXPECT_TRUE(ProfileFile("[Empty]\n[Next]\na=1\n").KeyNames("Empty").empty());
}

TEST(ProfileFileTest, UpdateChangesOnlyItsLine) {
  ProfileFile file{std::string(Sample)};
  EXPECT_EQ(file.SetValue("OPTIONS", "searchfor", "Contents"), ProfileUpdate::Changed);
  EXPECT_EQ(file.SetValue("Options", "DUP", "third"), ProfileUpdate::Changed);
  EXPECT_EQ(file.SetValue("Dos", "Beep", "Off"), ProfileUpdate::Changed);
  // Built by patching the sample, so a byte changed anywhere else fails the comparison.
  std::string expected(Sample);
  // The file's spelling of the key and its spacing before the value stay.
  expected.replace(expected.find("  SearchFor = Name  "), 20, "  SearchFor =Contents");
  expected.replace(expected.find("Dup=first"), 9, "Dup=third");
  expected.replace(expected.find("Beep=On"), 7, "Beep=Off");
  EXPECT_EQ(file.Serialise(), expected);
  EXPECT_EQ(file.Value("Options", "dup"), "third");
  // Asking for the value that already stands is no change, even though the line was itself edited
  // above.
  EXPECT_EQ(file.SetValue("Options", "Dup", "third"), ProfileUpdate::Unchanged);
  EXPECT_EQ(file.SetValue("Dos", "Beep", "Off"), ProfileUpdate::Unchanged);
}

TEST(ProfileFileTest, NewKeysAndSectionsArePlaced) {
  struct Case {
    const char* label;
    const char* before;
    const char* section;
    const char* key;
    const char* after;
  };
  // A new line copies its ending from the file's first line. An empty file and one of Ctrl-Z alone
  // have no line to copy from and get a plain line feed.
  const Case cases[] = {
      {"after the last key line, before trailing comments and blanks",
       "[A]\nx=1\n; note\ny=2\n\n; end\n[B]\n", "A", "z",
       "[A]\nx=1\n; note\ny=2\nz=3\n\n; end\n[B]\n"},
      {"right below the header of a section without keys", "[A]\n\n[B]\nb=1\n", "a", "k",
       "[A]\nk=3\n\n[B]\nb=1\n"},
      {"into the first of duplicate sections", "[A]\na=1\n[A]\nb=1\n", "A", "c",
       "[A]\na=1\nc=3\n[A]\nb=1\n"},
      {"a new section at the end, apart from the text before", "[A]\na=1\n", "New", "k",
       "[A]\na=1\n\n[New]\nk=3\n"},
      {"no second blank line before a new section", "[A]\na=1\n\n", "New", "k",
       "[A]\na=1\n\n[New]\nk=3\n"},
      {"a last line without a line end gets one", "[A]\na=1", "A", "b", "[A]\na=1\nb=3\n"},
      {"the same for a new section", "[A]\na=1", "B", "b", "[A]\na=1\n\n[B]\nb=3\n"},
      {"an empty file", "", "A", "k", "[A]\nk=3\n"},
      {"CRLF files get CRLF lines", "[A]\r\na=1\r\n", "B", "b", "[A]\r\na=1\r\n\r\n[B]\r\nb=3\r\n"},
      {"a file of mixed endings gives new lines the ending of its first", "[A]\r\na=1\r\n; added\n",
       "A", "b", "[A]\r\na=1\r\nb=3\r\n; added\n"},
      {"the Ctrl-Z ending a DOS file stays at its end", "[A]\r\na=1\x1A", "A", "b",
       "[A]\r\na=1\r\nb=3\r\n\x1A"},
      {"also below a new section, however many", "[A]\r\na=1\r\n\x1A\x1A", "B", "b",
       "[A]\r\na=1\r\n\r\n[B]\r\nb=3\r\n\x1A\x1A"},
      {"a file of Ctrl-Z alone", "\x1A", "A", "k", "[A]\nk=3\n\x1A"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    ProfileFile file{std::string(c.before)};
    EXPECT_EQ(file.SetValue(c.section, c.key, "3"), ProfileUpdate::Changed);
    EXPECT_EQ(file.Serialise(), c.after);
    EXPECT_EQ(file.Value(c.section, c.key), "3");
  }
}

TEST(ProfileFileTest, ValuesReadBackExactly) {
  const std::string values[] = {
      "C:\\DOCS\\LETTERS\\memo.txt",
      "",
      " leading",
      "trailing ",
      "\tboth\t",
      "\"quoted\"",
      "'single'",
      "\"",
      "'",
      "\"mixed'",
      "inner \"quotes\" stay",
      "a=b=c",
      "; not a comment",
      "[not a section]",
      std::string(255, 'x'),
      "caf\xC3\xA9",
      "ends in Ctrl-Z\x1A",
      "\x1A",
  };
  // Written bare, " leading" would lose its blank and "quoted" its quotes, as the lookup trims
  // blanks and removes one pair of quotes, so SetValue has to store such values in a form that
  // survives both.
  for (const std::string& value : values) {
    SCOPED_TRACE(value);
    ProfileFile file{"[S]\nk=old\n"};
    ASSERT_NE(file.SetValue("S", "k", value), ProfileUpdate::Refused);
    EXPECT_EQ(file.Value("S", "k"), value);
    EXPECT_EQ(file.SetValue("S", "new", value), ProfileUpdate::Changed);
    // A second ProfileFile parses the serialised bytes, which shows that the text itself carries
    // the value and not just the object that was edited.
    ProfileFile reread{file.Serialise()};
    EXPECT_EQ(reread.Value("S", "k"), value);
    EXPECT_EQ(reread.Value("S", "new"), value);
    // Also on a last line without a line end.
    ProfileFile last{"[S]\nk=old"};
    // Here the value is the last thing in the text, where a Ctrl-Z at its end could be taken for
    // the mark that ends a DOS file.
    ASSERT_NE(last.SetValue("S", "k", value), ProfileUpdate::Refused);
    EXPECT_EQ(ProfileFile(last.Serialise()).Value("S", "k"), value);
  }
}

TEST(ProfileFileTest, RefusesWhatWouldNotReadBack) {
  struct Case {
    const char* label;
    // Strings rather than character pointers, so a value can hold a NUL: std::string("a\0b", 3)
    // keeps all three bytes.
    std::string section, key, value;
  };
  // Written out, such input would come back as something else. Key a=b with value v would make the
  // line a=b=v, which reads as key a with value b=v, and section S\n[T] would start a second
  // section.
  const Case cases[] = {
      {"line feed in a value", "S", "k", "one\ntwo"},
      {"carriage return in a value", "S", "k", "one\rtwo"},
      {"NUL in a value", "S", "k", std::string("a\0b", 3)},
      {"line break in a key", "S", "k\nx", "v"},
      {"line break in a section", "S\n[T]", "k", "v"},
      {"= in a key", "S", "a=b", "v"},
      {"a key read as a comment", "S", ";k", "v"},
      {"a key read as a section", "S", "[k]", "v"},
      {"] in a section", "S]x", "k", "v"},
      {"an empty key", "S", "  ", "v"},
      {"an empty section", "", "k", "v"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    ProfileFile file{"[S]\nk=old\n"};
    EXPECT_EQ(file.SetValue(c.section, c.key, c.value), ProfileUpdate::Refused);
    EXPECT_EQ(file.Serialise(), "[S]\nk=old\n");
  }
}

TEST(ProfileFileTest, ReadableLinesOfABinaryFileCount) {
  using namespace std::string_literals;
  // The s suffix keeps the NUL bytes, at which a plain literal would be cut off when made into a
  // string.
  std::string bytes = "\xEF\xBB\xBF[Extensions]\ntxt=a\n"s +
                      "\x00\x01\xFF[Bad\x00]\nbad\x00key=1\n\x7F\x80=2\n"s + "[Other]\nk=v"s;
  ProfileFile file{bytes};
  // A byte order mark does not hide the first section.
  EXPECT_EQ(file.Value("Extensions", "txt"), "a");
  EXPECT_EQ(file.Value("Other", "k"), "v");
  // The line with [Bad starts no section, so the key \x7F\x80 below it still belongs to
  // Extensions. The key with a NUL in its name is left out.
  std::vector<std::string_view> names = {"txt", "\x7F\x80"};
  EXPECT_EQ(file.KeyNames("Extensions"), names);
  // Lines that count for nothing are still kept byte for byte, and so is the byte order mark.
  EXPECT_EQ(file.Serialise(), bytes);
}

}  // namespace
}  // namespace platform
