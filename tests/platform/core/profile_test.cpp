// The profile services on real files in a temporary Windows directory.

#include "platform/core/profile/profile.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sched.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "platform/core/disk/drives.h"
#include "platform/core/profile/profile_storage.h"
#include "platform/core/profile/windows_directory.h"
#include "tests/support/scoped_environment.h"
#include "tests/support/temp_dir.h"
#include "tests/support/test_helpers.h"
#include "tests/support/unprivileged.h"

namespace platform {
namespace {

using namespace std::string_literals;

// Drives the profile services through the calls a program would use and then looks at the real
// files underneath. SetUp points the home, configuration, Windows directory and drive variables
// into a temporary tree, and Reset makes the services forget what they loaded, so a changed
// variable or file is picked up afresh. Put changes a value in memory and Get sees it at once, but
// the file changes at FlushProfiles, so tests flush before they read the disk with ReadAll, StatOf
// or EntriesOf. Later tests fork or drop rights to watch a save meet missing permissions and a
// full disk.
std::string ReadAll(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream contents;
  contents << in.rdbuf();
  return contents.str();
}

// Uses lstat, so a symbolic link is described itself and not its target, which the link test
// depends on. A failed call is reported as a test failure and the zeroed struct is returned.
struct stat StatOf(const std::string& path) {
  struct stat status {};
  EXPECT_EQ(lstat(path.c_str(), &status), 0) << path;
  return status;
}

// Names come back sorted because directory_iterator promises no order. Hidden names are included
// and sort before the letters, so a temporary file left behind by a save shows up in the
// comparisons.
std::vector<std::string> EntriesOf(const std::string& directory) {
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(directory)) {
    names.push_back(entry.path().filename());
  }
  std::sort(names.begin(), names.end());
  return names;
}

class ProfileTest : public testing::Test {
 protected:
  void SetUp() override {
    home_ = temp_.MakeDirectory("home");
    // Named but not created: tests that need it beforehand make it, by writing a file or directly.
    windir_ = temp_ / "win";
    environment_.Set("HOME", home_);
    environment_.Set("XDG_CONFIG_HOME", home_ + "/.config");
    environment_.Set("SEEKPAD_WINDIR", windir_);
    environment_.Set("SEEKPAD_DRIVES", "C=" + temp_.Path() + ";Z=/");
    Reset();
  }

  // The drives and profiles are loaded again from the environment put back.
  void TearDown() override {
    environment_.Restore();
    Reset();
  }

  // Tests that want their edits on disk call FlushProfiles first, and then use this to make sure
  // that the next Get reads the file and not the copy in memory.
  static void Reset() {
    ResetDrives();
    ResetProfiles();
  }

  std::string Settings() const { return windir_ + "/SEEKPAD.INI"; }
  std::string WriteSettings(std::string_view contents) const {
    return temp_.Write("win/SEEKPAD.INI", contents);
  }

  // The default "*" shows that a key was not found, where an empty result means an empty value.
  // The count returned must leave out the closing NUL, which strlen checks.
  static std::string Get(std::string_view section, std::string_view key,
                         std::string_view defaultValue = "*",
                         std::string_view file = "SEEKPAD.INI") {
    std::array<char, 256> buffer{};
    int length = GetPrivateProfileString(section, key, defaultValue, buffer, file);
    EXPECT_EQ(length, static_cast<int>(std::strlen(buffer.data())));
    return buffer.data();
  }

  // True means that the value was accepted into memory, not that it reached the disk. Refused text
  // and unusable files give false.
  static bool Put(std::string_view section, std::string_view key, std::string_view value) {
    return WritePrivateProfileString(section, key, value, "SEEKPAD.INI");
  }

  // The key list of WIN.INI [Extensions] as its bytes up to the buffer's end.
  static std::pair<std::string, int> KeyList(std::size_t size,
                                             std::string_view section = "Extensions") {
    // Filled with X rather than zeros, so a NUL that the call fails to write shows up in the bytes
    // compared.
    std::vector<char> buffer(size, 'X');
    // No key name asks for the list of keys: names each followed by a NUL, with one more NUL at
    // the end. The count covers the names and their own NULs but not the last one.
    int count = GetProfileString(section, std::nullopt, "", buffer);
    return {std::string(buffer.begin(), buffer.end()), count};
  }

  TempDir temp_;
  ScopedEnvironment environment_;
  std::string home_;
  std::string windir_;
};

std::string WindowsDirectory() {
  std::array<char, 256> buffer{};
  int length = GetWindowsDirectory(buffer);
  EXPECT_EQ(length, static_cast<int>(std::strlen(buffer.data())));
  return buffer.data();
}

TEST_F(ProfileTest, WindowsDirectoryDefaultsToTheConfigurationDirectory) {
  // With neither variable set the home directory serves as C:, so home/.config/seekpad is expected
  // as C:\.config\seekpad.
  environment_.Set("SEEKPAD_WINDIR", std::nullopt);
  environment_.Set("SEEKPAD_DRIVES", std::nullopt);
  Reset();
  EXPECT_EQ(WindowsDirectory(), "C:\\.config\\seekpad");
  std::string created = home_ + "/.config/seekpad/WIN.INI";
  EXPECT_TRUE(ReadAll(created).starts_with("[Extensions]\ntxt=xdg-open ^.txt\n"));

  // Without XDG_CONFIG_HOME the home's .config is used all the same.
  environment_.Set("XDG_CONFIG_HOME", std::nullopt);
  environment_.Set("HOME", temp_.MakeDirectory("other"));
  Reset();
  EXPECT_EQ(WindowsDirectory(), "C:\\.config\\seekpad");
  EXPECT_TRUE(std::filesystem::is_regular_file(temp_ / "other/.config/seekpad/WIN.INI"));

  // Five bytes leave room for four characters and the NUL, so the path is cut to C:\. and the
  // count is 4.
  std::array<char, 5> small{};
  EXPECT_EQ(GetWindowsDirectory(small), 4);
  EXPECT_STREQ(small.data(), "C:\\.");
}

TEST_F(ProfileTest, WindowsDirectoryOutsideEveryDriveGetsOneFromW) {
  // C: now covers the home directory alone, and the Windows directory lies beside it, so no drive
  // reaches it. It gets a letter of its own with the directory as its root, hence a bare W:\.
  environment_.Set("SEEKPAD_DRIVES", "C=" + home_);
  Reset();
  EXPECT_EQ(WindowsDirectory(), "W:\\");
  EXPECT_TRUE(IsDriveMapped('W'));

  // With W taken the search moves down the alphabet to V.
  environment_.Set("SEEKPAD_DRIVES", "C=" + home_ + ";W=" + home_);
  Reset();
  EXPECT_EQ(WindowsDirectory(), "V:\\");
}

TEST_F(ProfileTest, DefaultWinIniOffersCommonExtensions) {
  auto [bytes, count] = KeyList(1024);
  std::vector<std::string> names;
  // Steps from name to name: each search finds the NUL that ends the current name, and the next
  // name starts one byte later. The count stops short of the final NUL, so the loop ends before
  // reading it as an empty name.
  for (std::size_t at = 0; at < static_cast<std::size_t>(count); at = bytes.find('\0', at) + 1) {
    names.push_back(bytes.c_str() + at);
  }
  EXPECT_GE(names.size(), 15u);
  EXPECT_LE(names.size(), 30u);
  for (const char* wanted : {"txt", "md", "c", "cpp", "py", "html", "pdf", "png", "zip"}) {
    EXPECT_NE(std::find(names.begin(), names.end(), wanted), names.end()) << wanted;
  }
  std::optional<std::string> txt = ProfileValue("extensions", "TXT");
  EXPECT_EQ(txt, "xdg-open ^.txt");
}

TEST_F(ProfileTest, FilesWrittenForWindowsReadAsThere) {
  // An association wholly in one pair of double quotes loses them; quoted
  // words beside others keep theirs, to group the words.
  temp_.Write("win/WIN.INI",
              "[Extensions]\ntxt=\"prog ^.txt\"\nmd=\"/opt/my tools/rec\" \"^.md\"\n"
              "log=\"a \"b\" c\"\nini='single ^.ini'\n");
  struct Row {
    const char* key;
    const char* expected;
  };
  const Row rows[] = {
      {"txt", "prog ^.txt"},
      {"md", "\"/opt/my tools/rec\" \"^.md\""},
      {"log", "\"a \"b\" c\""},
      {"ini", "'single ^.ini'"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.key);
    EXPECT_EQ(ProfileValue("Extensions", row.key), row.expected);
  }

  // A file copied from DOS ends with Control-Z, which is part of no value.
  WriteSettings("[Options]\r\nBeep=On\x1a");
  EXPECT_EQ(Get("Options", "Beep"), "On");
  ASSERT_TRUE(Put("Options", "Beep", "Off"));
  FlushProfiles();
  // Drops the copy in memory, so the value is read back from the flushed file. Its Ctrl-Z must not
  // show up in the new value either.
  ResetProfiles();
  EXPECT_EQ(Get("Options", "Beep"), "Off");
}

TEST_F(ProfileTest, AnExistingWinIniIsKeptWhateverItsCase) {
  std::string own = temp_.Write("win/win.ini", "[Extensions]\nfoo=bar\n");
  EXPECT_EQ(KeyList(16).first.substr(0, 5), "foo\0\0"s);
  EXPECT_EQ(EntriesOf(windir_), std::vector<std::string>{"win.ini"});
  EXPECT_EQ(ReadAll(own), "[Extensions]\nfoo=bar\n");
}

TEST_F(ProfileTest, KeyListIsCutToWholeNames) {
  temp_.Write("win/WIN.INI", "[Extensions]\ntxt=a\nBat=b\n;doc=c\nini=d\n[Other]\nx=1\n");
  struct Case {
    std::size_t size;
    std::string expected;  // the buffer's bytes up to and including the list's final NUL
    int count;
  };
  // A name goes in whole or not at all, with a byte kept for the final NUL. Three names of three
  // letters take 3 * 4 + 1 = 13 bytes, so at 12 the last is dropped, leaving 2 * 4 = 8 counted and
  // nine bytes written. At 4 not even one name fits, as that needs five.
  const Case cases[] = {
      {1024, "txt\0Bat\0ini\0\0"s, 12},
      {13, "txt\0Bat\0ini\0\0"s, 12},  // exactly fits
      {12, "txt\0Bat\0\0"s, 8},
      {9, "txt\0Bat\0\0"s, 8},
      {8, "txt\0\0"s, 4},
      {4, "\0\0"s, 0},
      {1, "\0"s, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.size);
    auto [bytes, count] = KeyList(c.size);
    EXPECT_EQ(count, c.count);
    EXPECT_EQ(bytes.substr(0, c.expected.size()), c.expected);
  }
  EXPECT_EQ(KeyList(8, "Missing").first.substr(0, 2), "\0\0"s);
  EXPECT_EQ(KeyList(8, "Missing").second, 0);
}

TEST_F(ProfileTest, LongKeyListIsCutInsideTheProgramsBuffer) {
  std::string winIni = "[Extensions]\n";
  std::string expected;
  for (int i = 0; i < 300; ++i) {
    char name[8];
    std::snprintf(name, sizeof name, "e%03d", i);
    winIni += std::string(name) + "=open ^." + name + "\n";
    // Five bytes a name: 204 names (1020 bytes) and the final NUL fit in 1024.
    if (i < 204) {
      expected += std::string(name) + '\0';
    }
  }
  temp_.Write("win/WIN.INI", winIni);
  auto [bytes, count] = KeyList(1024);
  EXPECT_EQ(count, 1020);
  EXPECT_EQ(bytes.substr(0, 1021), expected + '\0');
}

TEST_F(ProfileTest, PrivateValuesRoundTripThroughTheFile) {
  const std::string values[] = {
      "C:\\DOCS\\MY FILES\\report.txt",
      " blanks at both edges ",
      "\"quoted\"",
      "'single'",
      "",
      "it's \"so\"",
      std::string(255, 'v'),
  };
  for (std::size_t i = 0; i < std::size(values); ++i) {
    SCOPED_TRACE(values[i]);
    std::string key = std::to_string(i + 1);
    ASSERT_TRUE(Put("Directories", key, values[i]));
    EXPECT_EQ(Get("directories", key), values[i]);  // seen at once, before any flush
  }
  FlushProfiles();
  Reset();
  for (std::size_t i = 0; i < std::size(values); ++i) {
    SCOPED_TRACE(values[i]);
    EXPECT_EQ(Get("Directories", std::to_string(i + 1)), values[i]);
  }
  EXPECT_EQ(Get("Directories", "99", "* "), "*");  // trailing blanks of the default go
  EXPECT_EQ(Get("Nowhere", "1", "Target String"), "Target String");
}

TEST_F(ProfileTest, ValuesAreCutToTheBuffer) {
  WriteSettings("[Options]\nSearchText=" + std::string(300, 's') + "\n");
  std::array<char, 256> buffer{};
  EXPECT_EQ(GetPrivateProfileString("Options", "SearchText", "", buffer, "SEEKPAD.INI"), 255);
  EXPECT_EQ(std::string(buffer.data()), std::string(255, 's'));
  std::array<char, 4> small{};
  // Defaults are cut the same way as stored values: three characters and the NUL.
  EXPECT_EQ(GetPrivateProfileString("Options", "Missing", "Default", small, "SEEKPAD.INI"), 3);
  EXPECT_STREQ(small.data(), "Def");
}

TEST_F(ProfileTest, ALineBreakIsRefusedAndNothingIsWritten) {
  // Were this accepted, the value would put a section of its own into the file at the next save.
  EXPECT_FALSE(Put("Options", "SearchText", "first\n[Injected]\nkey=value"));
  EXPECT_FALSE(Put("Options\n[X]", "k", "v"));
  EXPECT_FALSE(Put("Options", "k\r", "v"));
  FlushProfiles();
  // Refused writes leave nothing to save, so the flush does not even create the file.
  EXPECT_FALSE(std::filesystem::exists(Settings()));
  EXPECT_EQ(Get("Options", "SearchText"), "*");
}

TEST_F(ProfileTest, WritesReachTheFileOnlyAtTheFlush) {
  std::string original = "[Options]\nBeep=On\n";
  WriteSettings(original);
  // The inode number tells a replaced file from an untouched one: a save here puts a new file in
  // place by renaming, while text rewritten in place would keep the number.
  ino_t before = StatOf(Settings()).st_ino;
  for (int i = 1; i <= 1000; ++i) {
    ASSERT_TRUE(Put("RecentFinds", std::to_string(i), "C:\\F" + std::to_string(i)));
  }
  EXPECT_EQ(Get("RecentFinds", "1000"), "C:\\F1000");
  EXPECT_EQ(ReadAll(Settings()), original);
  EXPECT_EQ(StatOf(Settings()).st_ino, before);

  FlushProfiles();
  std::string written = ReadAll(Settings());
  EXPECT_TRUE(written.starts_with(original + "\n[RecentFinds]\n1=C:\\F1\n2=C:\\F2\n"));
  EXPECT_TRUE(written.ends_with("1000=C:\\F1000\n"));
  struct stat flushed = StatOf(Settings());
  EXPECT_NE(flushed.st_ino, before);

  // Nothing changed, or a value written again as it stands: no new file.
  FlushProfiles();
  // The key matches in another case and the value is the one already stored, so the call succeeds
  // but leaves nothing to write.
  EXPECT_TRUE(Put("Options", "beep", "On"));
  FlushProfiles();
  EXPECT_EQ(StatOf(Settings()).st_ino, flushed.st_ino);
  EXPECT_EQ(EntriesOf(windir_), (std::vector<std::string>{"SEEKPAD.INI", "WIN.INI"}));
}

TEST_F(ProfileTest, OnlyTheChangedLinesDiffer) {
  WriteSettings(
      "; Seekpad settings\r\n"
      "\r\n"
      "[Options]\r\n"
      "SearchFor = Name\r\n"
      "  ; keep me\r\n"
      "searchtext=old\r\n"
      "SearchText=shadowed\r\n"
      "\r\n"
      "[Unknown]\r\n"
      "whatever\r\n"
      "x=\"1\"\r\n");
  // Two lines match SearchText without regard to case. The first one is in force, so it is the one
  // changed, and it keeps its own small letters.
  EXPECT_TRUE(Put("Options", "SearchText", "new"));
  EXPECT_TRUE(Put("Options", "Beep", "Off"));
  EXPECT_TRUE(Put("Extensions", "Count", "0"));
  FlushProfiles();
  EXPECT_EQ(ReadAll(Settings()),
            "; Seekpad settings\r\n"
            "\r\n"
            "[Options]\r\n"
            "SearchFor = Name\r\n"
            "  ; keep me\r\n"
            "searchtext=new\r\n"
            "SearchText=shadowed\r\n"
            "Beep=Off\r\n"
            "\r\n"
            "[Unknown]\r\n"
            "whatever\r\n"
            "x=\"1\"\r\n"
            "\r\n"
            "[Extensions]\r\n"
            "Count=0\r\n");
}

TEST_F(ProfileTest, TheFileIsReplacedWithItsModeKept) {
  std::string path = WriteSettings("[Options]\nBeep=On\n");
  ASSERT_EQ(chmod(path.c_str(), 0640), 0);
  std::string otherName = temp_ / "hardlink.ini";
  ASSERT_EQ(link(path.c_str(), otherName.c_str()), 0);
  EXPECT_TRUE(Put("Options", "Beep", "Off"));
  FlushProfiles();
  EXPECT_EQ(ReadAll(path), "[Options]\nBeep=Off\n");
  EXPECT_EQ(StatOf(path).st_mode & 07777, 0640u);
  // A rename, not a rewrite: the old inode still holds the old whole file.
  EXPECT_EQ(ReadAll(otherName), "[Options]\nBeep=On\n");
  EXPECT_EQ(EntriesOf(windir_), (std::vector<std::string>{"SEEKPAD.INI", "WIN.INI"}));
}

TEST_F(ProfileTest, ASymbolicLinkStaysALink) {
  std::string real = temp_.Write("real/settings.ini", "[Options]\nBeep=On\n");
  std::filesystem::create_directories(windir_);
  // A relative target counts from the directory that holds the link, so this leads from win to its
  // sibling real.
  ASSERT_EQ(symlink("../real/settings.ini", Settings().c_str()), 0);
  EXPECT_EQ(Get("Options", "Beep"), "On");
  EXPECT_TRUE(Put("Options", "Beep", "Off"));
  FlushProfiles();
  EXPECT_TRUE(S_ISLNK(StatOf(Settings()).st_mode));
  EXPECT_EQ(ReadAll(real), "[Options]\nBeep=Off\n");
  EXPECT_EQ(EntriesOf(temp_ / "real"), std::vector<std::string>{"settings.ini"});

  // A dangling link: the file is made where it points.
  std::string dangling = temp_ / "win/DANGLING.INI";
  ASSERT_EQ(symlink("../real/new.ini", dangling.c_str()), 0);
  EXPECT_TRUE(WritePrivateProfileString("S", "k", "v", "DANGLING.INI"));
  FlushProfiles();
  EXPECT_TRUE(S_ISLNK(StatOf(dangling).st_mode));
  EXPECT_EQ(ReadAll(temp_ / "real/new.ini"), "[S]\nk=v\n");
}

TEST_F(ProfileTest, AFileChangedOnDiskIsReadAgainAndItsLinesKept) {
  WriteSettings("[Options]\nBeep=On\n");
  EXPECT_EQ(Get("Options", "Beep"), "On");
  WriteSettings("[Options]\nBeep=Off\nSearchText=abc\n");
  EXPECT_EQ(Get("Options", "Beep"), "Off");

  // Another program adds a line between our write and the flush.
  EXPECT_TRUE(Put("Options", "SearchFor", "Contents"));
  WriteSettings("[Options]\nBeep=Off\nSearchText=abc\n[Theirs]\nkeep=this line\n");
  FlushProfiles();
  // The pending edit is put on top of the text as it stands at the flush, so SearchFor lands after
  // the last key of [Options] and the foreign section below survives.
  EXPECT_EQ(ReadAll(Settings()),
            "[Options]\nBeep=Off\nSearchText=abc\nSearchFor=Contents\n[Theirs]\nkeep=this line\n");
}

TEST_F(ProfileTest, UnusableFilesGiveDefaultsAndAreNotWritten) {
  std::filesystem::create_directories(windir_);
  struct Case {
    const char* label;
    std::function<void(const std::string&)> make;
    bool writable;
  };
  // Opening a FIFO for reading in the ordinary way waits for a writer, and none comes here, so a
  // lookup that did so would hang the test.
  const Case cases[] = {
      {"missing", [](const std::string&) {}, true},
      {"empty", [](const std::string& path) { std::ofstream(path).flush(); }, true},
      {"a directory", [](const std::string& path) { std::filesystem::create_directory(path); },
       false},
      {"a FIFO", [](const std::string& path) { mkfifo(path.c_str(), 0644); }, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    std::error_code ignored;
    std::filesystem::remove_all(Settings(), ignored);
    Reset();
    c.make(Settings());
    EXPECT_EQ(Get("Options", "Beep", "On"), "On");
    EXPECT_EQ(Put("Options", "Beep", "Off"), c.writable);
    FlushProfiles();
    if (c.writable) {
      EXPECT_EQ(ReadAll(Settings()), "[Options]\nBeep=Off\n");
    }
  }
}

TEST_F(ProfileTest, AFiftyMegabyteFileIsRead) {
  std::string big = "[Options]\n";
  std::string line = "Filler=" + std::string(90, 'f') + "\n";
  big.reserve(50 * 1024 * 1024 + 100);
  for (int i = 0; big.size() < 50u * 1024 * 1024; ++i) {
    // Lines come out as K0Filler=ff..., K1Filler=ff... and so on, so the keys differ and the first
    // can be asked for by name below.
    big += "K" + std::to_string(i) + line;
  }
  big += "[Last]\nkey=found\n";
  WriteSettings(big);
  EXPECT_EQ(Get("Last", "KEY"), "found");
  EXPECT_EQ(Get("Options", "K0Filler"), std::string(90, 'f'));
  EXPECT_TRUE(Put("Last", "key", "changed"));
  FlushProfiles();
  std::string written = ReadAll(Settings());
  EXPECT_EQ(written.size(), big.size() + 2);
  EXPECT_TRUE(written.ends_with("[Last]\nkey=changed\n"));
}

TEST_F(ProfileTest, SixtyFourMegabytesAreReadAndWrittenAndOneByteMoreIsLeftAlone) {
  struct Row {
    const char* label;
    off_t size;
    bool used;  // Read and written like any other file.
  };
  const Row rows[] = {
      {"exactly 64 MiB", static_cast<off_t>(MaxProfileSize), true},
      {"one byte more", static_cast<off_t>(MaxProfileSize) + 1, false},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.label);
    std::string path = WriteSettings("[Options]\nBeep=Off\n");
    ASSERT_EQ(truncate(path.c_str(), row.size), 0);  // sparse: the header stays at its start
    Reset();
    // Over the limit the file counts as unusable: lookups give the default and writes are refused,
    // so its stored Off is not seen.
    EXPECT_EQ(Get("Options", "Beep", "On"), row.used ? "Off" : "On");
    // A value of the same length keeps the size at the boundary.
    EXPECT_EQ(Put("Options", "Beep", "Yes"), row.used);
    FlushProfiles();
    EXPECT_EQ(StatOf(path).st_size, row.size);
    std::ifstream in(path, std::ios::binary);
    std::string head(19, '\0');
    in.read(head.data(), 19);
    EXPECT_EQ(head, row.used ? "[Options]\nBeep=Yes\n" : "[Options]\nBeep=Off\n");
  }
}

TEST_F(ProfileTest, FilesTheUserMayNotTouchStayWhole) {
  // The unprivileged child must reach the Windows directory.
  ASSERT_EQ(chmod(temp_.Path().c_str(), 0755), 0);
  std::filesystem::create_directories(windir_);
  ASSERT_EQ(chmod(windir_.c_str(), 0755), 0);
  const std::string settings = WriteSettings("[Options]\nBeep=On\n");
  const std::string shared = temp_.Write("win/SHARED.INI", "[Options]\nBeep=On\n");
  const std::string secret = temp_.Write("win/SECRET.INI", "[Options]\nBeep=On\n");
  ASSERT_EQ(chmod(settings.c_str(), 0644), 0);
  ASSERT_EQ(chmod(shared.c_str(), 0666), 0);
  ASSERT_EQ(chmod(secret.c_str(), 0200), 0);
  ino_t sharedInode = StatOf(shared).st_ino;
  EXPECT_EQ(Get("Options", "Beep"), "On");  // makes WIN.INI while still privileged

  // A failed check in the child is told by the number returned, since the test framework of the
  // parent sees no more of it than that.
  int result = RunUnprivileged([&] {
    // What was loaded with the parent's rights is dropped, so the lookups below meet the files
    // with those of the child.
    Reset();
    // Read-only file in a read-only directory: passed over, kept in memory.
    if (!Put("Options", "Beep", "Off")) {
      return 1;
    }
    FlushProfiles();
    if (Get("Options", "Beep") != "Off") {
      return 2;
    }
    // Writable file in a read-only directory: rewritten in place.
    if (!WritePrivateProfileString("Options", "Beep", "Off", "SHARED.INI")) {
      return 3;
    }
    FlushProfiles();
    // Unreadable file: defaults, and no write that would lose it.
    if (Get("Options", "Beep", "dflt", "SECRET.INI") != "dflt") {
      return 4;
    }
    if (WritePrivateProfileString("Options", "Beep", "Off", "SECRET.INI")) {
      return 5;
    }
    FlushProfiles();
    return 0;
  });
  if (result == CannotDropRights) {
    GTEST_SKIP() << "cannot run as an unprivileged user here";
  }
  ASSERT_EQ(result, 0) << "check " << result << " failed in the unprivileged child";
  EXPECT_EQ(ReadAll(settings), "[Options]\nBeep=On\n");
  EXPECT_EQ(ReadAll(shared), "[Options]\nBeep=Off\n");
  // The same inode shows that the text was written over, as no new file can be made in the
  // read-only directory.
  EXPECT_EQ(StatOf(shared).st_ino, sharedInode);
  EXPECT_EQ(ReadAll(secret), "[Options]\nBeep=On\n");
  EXPECT_EQ(EntriesOf(windir_),
            (std::vector<std::string>{"SECRET.INI", "SEEKPAD.INI", "SHARED.INI", "WIN.INI"}));
}

TEST_F(ProfileTest, AWriteRemovesTheTemporaryFilesOfKilledWriters) {
  WriteSettings("[Options]\nBeep=On\n");
  // A process that has ended stands for a writer killed mid-write; the
  // parent of this test is alive, like a second copy of the program.
  pid_t gone = fork();
  ASSERT_GE(gone, 0);
  if (gone == 0) {
    _exit(0);
  }
  // Reaping matters: until it is waited for, an ended child still holds its process number and
  // looks like a running one.
  ASSERT_EQ(waitpid(gone, nullptr, 0), gone);
  const std::string abandoned = ".SEEKPAD.INI." + std::to_string(gone) + ".0.tmp";
  const std::string running = ".SEEKPAD.INI." + std::to_string(getppid()) + ".3.tmp";
  const std::string foreign = ".OTHER.INI." + std::to_string(gone) + ".0.tmp";
  // Three leftovers that differ in owner and target: one for SEEKPAD.INI from an ended process,
  // one for it from a live process, and one for another file. The save of SEEKPAD.INI may take
  // away the first alone.
  for (const std::string& name : {abandoned, running, foreign}) {
    temp_.Write("win/" + name, "half");
  }

  EXPECT_TRUE(Put("Options", "Beep", "Off"));
  FlushProfiles();
  EXPECT_EQ(ReadAll(Settings()), "[Options]\nBeep=Off\n");
  EXPECT_EQ(EntriesOf(windir_),
            (std::vector<std::string>{foreign, running, "SEEKPAD.INI", "WIN.INI"}));
}

// A file system of 64 KiB of its own (a tmpfs in a mount namespace of the
// child's own, so nothing stays mounted whatever happens) holding the Windows
// directory. The child prepares it as root and runs the save as "nobody",
// for whom SEEKPAD.INI is writable and the directory, in some rows, is not.
TEST_F(ProfileTest, ASaveOnAFullDiskKeepsTheOldFileOrWritesTheWholeNewOne) {
  if (geteuid() != 0) {
    GTEST_SKIP() << "mounting a small file system needs root";
  }
  // Old lines that end just short of a page, so that the new key needs one more.
  std::string old = "[Options]\nBeep=On\n";
  // Notes of 16 bytes follow the first 18 until another would pass 4080. That takes 253 of them,
  // to 18 + 253 * 16 = 4066, and the line after the loop adds 13 semicolons and a line feed for
  // the last 14 bytes.
  for (int note = 0; old.size() + 16 <= 4080; ++note) {
    char line[32];
    std::snprintf(line, sizeof line, "; user note %03d\n", note);
    old += line;
  }
  old += std::string(4080 - old.size() - 1, ';') + "\n";
  ASSERT_EQ(old.size(), 4080u);
  const std::string longNote(100, 'n');
  // The first 18 bytes are the header and the Beep line, so the tail starts after them. The Note
  // line adds 5 + 100 + 1 = 106 bytes, and 4080 + 106 = 4186 no longer fits a page of 4096.
  const std::string grown = "[Options]\nBeep=On\nNote=" + longNote + "\n" + old.substr(18);
  const std::string same = "[Options]\nBeep=No\n" + old.substr(18);

  struct Row {
    const char* label;
    bool directoryWritable;  // Else the save can only rewrite the file in place.
    bool diskFull;
    const char* key;
    std::string value;
    const std::string* expected;  // What the file holds after the save.
  };
  // On a full disk a text of the same size still goes into the page the file has, so that row
  // expects the new text; growth needs a page that is not there and must leave the old text.
  const Row rows[] = {
      {"in place, full disk, growing", false, true, "Note", longNote, &old},
      {"in place, room, growing", false, false, "Note", longNote, &grown},
      {"in place, full disk, same size", false, true, "Beep", "No", &same},
      {"replaced, full disk, growing", true, true, "Note", longNote, &old},
      {"replaced, room, growing", true, false, "Note", longNote, &grown},
  };
  const std::string mountPoint = temp_.MakeDirectory("small");
  ASSERT_EQ(chmod(temp_.Path().c_str(), 0755), 0);
  for (const Row& row : rows) {
    SCOPED_TRACE(row.label);
    // Each row has a process of its own, so its namespace, environment and mount end with it.
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      // The mounts are made private before the tmpfs is added; shared ones would pass it on to the
      // parent's namespace. A system that forbids any of this leads to a skip, not a failure.
      if (unshare(CLONE_NEWNS) != 0 ||
          mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0 ||
          mount("tmpfs", mountPoint.c_str(), "tmpfs", 0, "size=64k,mode=0755") != 0) {
        _exit(CannotDropRights);
      }
      const std::string settings = mountPoint + "/SEEKPAD.INI";
      WriteFile(mountPoint + "/WIN.INI", "[Extensions]\ntxt=a\n");
      WriteFile(settings, old);
      if (chown(settings.c_str(), 65534, 65534) != 0) {
        _exit(90);
      }
      if (row.directoryWritable && chown(mountPoint.c_str(), 65534, 65534) != 0) {
        _exit(91);
      }
      if (row.diskFull) {
        const int filler = open((mountPoint + "/filler").c_str(), O_WRONLY | O_CREAT, 0600);
        const std::string page(4096, 'f');
        // Whole pages first, then single bytes, until not even one more byte goes in.
        while (write(filler, page.data(), page.size()) > 0) {
        }
        while (write(filler, "f", 1) > 0) {
        }
        close(filler);
      }
      setenv("SEEKPAD_WINDIR", mountPoint.c_str(), 1);
      const int result = RunUnprivileged([&] {
        Reset();
        if (Get("Options", "Beep") != "On") {
          return 1;
        }
        if (!Put("Options", row.key, row.value)) {
          return 2;
        }
        FlushProfiles();
        // A failed save keeps the value in memory.
        if (Get("Options", row.key) != row.value) {
          return 3;
        }
        std::ifstream in(settings, std::ios::binary);
        const std::string left((std::istreambuf_iterator<char>(in)), {});
        if (left != *row.expected) {
          return left == old ? 4 : 5;
        }
        std::vector<std::string> names = EntriesOf(mountPoint);
        const std::vector<std::string> expectedNames = {"SEEKPAD.INI", "WIN.INI"};
        // Present in the rows with a full disk alone, and taken out so that one list serves for
        // all rows. A leftover temporary file would still show.
        std::erase(names, "filler");
        return names == expectedNames ? 0 : 6;
      });
      umount2(mountPoint.c_str(), MNT_DETACH);
      _exit(result);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    if (WEXITSTATUS(status) == CannotDropRights) {
      GTEST_SKIP() << "cannot mount a small file system or run as an unprivileged user here";
    }
    EXPECT_EQ(WEXITSTATUS(status), 0)
        << "check " << WEXITSTATUS(status)
        << " failed (4: the old file is left, 5: a file neither old nor new)";
  }
}

}  // namespace
}  // namespace platform
