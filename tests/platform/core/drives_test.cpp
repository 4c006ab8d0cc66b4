// Drives, current directories and DOS paths over a temporary tree.

#include "platform/core/disk/drives.h"

#include <sched.h>
#include <sys/mount.h>
#include <unistd.h>

#include <array>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/core/disk/directory_search.h"
#include "platform/core/disk/dos_path.h"
#include "tests/platform/drive_fixture.h"

namespace {

// Checks the mapping of drive letters to host directories, the change of current directory, and
// the translation between DOS and host paths, on a temporary tree whose c and d directories serve
// as drive roots. Most checks are tables of rows run in a loop, with a trace naming the row that
// failed. Drive state belongs to the platform functions and not to the fixture, so it carries over
// from one call to the next until ResetDrives or UseDrives sets it up anew. After a change of
// directory the tests compare both the text of the current directory and the host directory that
// the descriptor refers to, since the two can part when directories are renamed or linked. Checks
// that need other rights or a mount run apart and report a number, where 0 means success.
class DrivesTest : public DriveFixture {
 protected:
  // The base set-up comes first because the directories made here go into the tree it prepares.
  void SetUp() override {
    DriveFixture::SetUp();
    tree.MakeDirectory("c/Docs/Letters");
    tree.MakeDirectory("c/Docs/Notes");
    tree.Write("c/Docs/file.txt", "x");
    // Three names that differ only in case, which needs a case-sensitive host file system. They
    // let the table below tell an exact match from a choice among several.
    tree.MakeDirectory("c/mixed");
    tree.MakeDirectory("c/MIXED");
    tree.MakeDirectory("c/Mixed");
    tree.MakeDirectory("d/Work/Sub");
  }

  // The host directory of a DOS path in this fixture (written in host case).
  std::string Host(const std::string& dos) const {
    // Anything not starting with an upper-case C is taken to lie on D:, so this serves only paths
    // on those two drives. The first two characters are dropped as letter and colon: "D:\Work"
    // becomes dRoot plus "/Work".
    std::string host = dos[0] == 'C' ? cRoot : dRoot;
    for (char c : dos.substr(2)) {
      host.push_back(c == '\\' ? '/' : c);
    }
    // "C:\" would otherwise give cRoot with a slash at its end. The size check keeps a lone "/"
    // from shrinking to nothing.
    while (host.size() > 1 && host.back() == '/') {
      host.pop_back();
    }
    return host;
  }
};

TEST_F(DrivesTest, ChangeDirectoryOutcomes) {
  struct Row {
    const char* label;
    std::vector<const char*> before;  // Changes made first (each must succeed).
    // The change under test, made after those in before. Its outcome and the directory it leaves
    // behind are checked separately, because a failed change may still have selected another
    // drive.
    const char* path;
    bool succeeds;
    const char* current;  // The current directory afterwards, current drive first.
  };
  // Each drive remembers its own directory. After "D:\Work" and then "C:\Docs", C: is current
  // while D: stays at \Work, so a plain "D:" leads to D:\Work and "D:Sub" to a directory below it.
  // For "C:\mIxEd" no name matches exactly; MIXED wins over Mixed and mixed because upper-case
  // letters have smaller byte values.
  const Row rows[] = {
      {"empty path changes nothing", {"C:\\Docs"}, "", true, "C:\\Docs"},
      {"drive alone keeps its directory", {"D:\\Work", "C:\\Docs"}, "D:", true, "D:\\Work"},
      {"back to a drive keeps its directory", {"C:\\Docs", "D:\\Work"}, "c:", true, "C:\\Docs"},
      {"unmapped drive", {"C:\\Docs"}, "Q:", false, "C:\\Docs"},
      {"unmapped drive with a path", {"C:\\Docs"}, "Q:\\", false, "C:\\Docs"},
      {"relative name", {"C:\\Docs"}, "Letters", true, "C:\\Docs\\Letters"},
      {"relative path with slashes", {}, "Docs/Letters", true, "C:\\Docs\\Letters"},
      {"absolute path with backslashes",
       {"C:\\Docs\\Letters"},
       "\\Docs\\Notes",
       true,
       "C:\\Docs\\Notes"},
      {"absolute path with slashes",
       {"C:\\Docs\\Letters"},
       "/Docs/Notes/",
       true,
       "C:\\Docs\\Notes"},
      {"other drive absolute", {"C:\\Docs"}, "D:\\Work\\Sub", true, "D:\\Work\\Sub"},
      {"other drive relative to its directory",
       {"D:\\Work", "C:\\"},
       "D:Sub",
       true,
       "D:\\Work\\Sub"},
      {"dot and dot-dot inside", {}, "C:\\Docs\\.\\Letters\\..\\Notes", true, "C:\\Docs\\Notes"},
      {"dot-dot climbs one level", {"C:\\Docs\\Letters"}, "..", true, "C:\\Docs"},
      {"dot-dot at the root stays there", {"C:\\"}, "..", true, "C:\\"},
      {"dot-dot never leaves the root", {"C:\\Docs"}, "..\\..\\..\\Docs", true, "C:\\Docs"},
      {"wrong case resolves to the host's", {}, "c:\\DOCS\\letters", true, "C:\\Docs\\Letters"},
      {"exact case preferred", {}, "C:\\Mixed", true, "C:\\Mixed"},
      {"otherwise the byte-smallest match", {}, "C:\\mIxEd", true, "C:\\MIXED"},
      {"missing directory fails", {"C:\\Docs"}, "Docs\\Missing", false, "C:\\Docs"},
      {"failing late in the path changes nothing",
       {"C:\\Docs\\Letters"},
       "C:\\Docs\\Notes\\Missing",
       false,
       "C:\\Docs\\Letters"},
      {"a file is no directory", {"C:\\Docs"}, "C:\\Docs\\file.txt", false, "C:\\Docs"},
      {"failing on another drive selects the drive first and keeps its directory",
       {"D:\\Work", "C:\\Docs"},
       "D:\\Missing",
       false,
       "D:\\Work"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.label);
    // Puts the current directory back at the root of C:, which the rows with no earlier changes
    // rely on: "Docs/Letters" must then mean C:\Docs\Letters.
    platform::ResetDrives();
    for (const char* step : row.before) {
      ASSERT_TRUE(platform::ChangeDirectory(step)) << step;
    }
    EXPECT_EQ(platform::ChangeDirectory(row.path), row.succeeds);
    // The expected text begins with the drive letter, so one string serves for both the drive and
    // the directory.
    EXPECT_EQ(platform::CurrentDrive(), row.current[0]);
    EXPECT_EQ(platform::CurrentDirectory(), row.current);
    // The text alone could be right while the descriptor still refers to the previous directory,
    // above all after a change that failed halfway.
    EXPECT_TRUE(DescriptorIs(Host(row.current)));
  }
  // The other drive kept its own directory through the failed change.
  ASSERT_TRUE(platform::ChangeDirectory("D:"));
  // Depends on the last row of the table having run last, as no reset comes between. A row added
  // after it would change what D: remembers here.
  EXPECT_EQ(platform::CurrentDirectory(), "D:\\Work");
}

TEST_F(DrivesTest, ScanMovesUseTheDescriptorStack) {
  // Enter the way the scan does: expand a name, make the expansion current.
  std::array<char, 256> path{};
  ASSERT_TRUE(platform::ChangeDirectory("C:\\"));
  ASSERT_TRUE(platform::ExpandPath("Docs", path));
  // ExpandPath yields an absolute path, yet entering it must count as a step down from the current
  // directory, or the ".." below would have no earlier directory to return to.
  ASSERT_TRUE(platform::ChangeDirectory(path.data()));
  ASSERT_TRUE(platform::ExpandPath("Letters", path));
  ASSERT_STREQ(path.data(), "C:\\Docs\\Letters");
  ASSERT_TRUE(platform::ChangeDirectory(path.data()));
  EXPECT_TRUE(DescriptorIs(cRoot + "/Docs/Letters"));

  // The parent is renamed and another directory takes its name: ".." returns
  // to the directory the scan came from, not to whatever has the name now.
  std::filesystem::rename(cRoot + "/Docs", cRoot + "/Moved");
  // Now c/Docs exists again but is a different directory, so looking the name up afresh would
  // succeed and lead to the wrong place.
  tree.MakeDirectory("c/Docs");
  ASSERT_TRUE(platform::ChangeDirectory(".."));
  EXPECT_TRUE(DescriptorIs(cRoot + "/Moved"));
  // The text is shortened from C:\Docs\Letters without asking the host, so it still shows the old
  // name although the directory is now called Moved.
  EXPECT_EQ(platform::CurrentDirectory(), "C:\\Docs");
  ASSERT_TRUE(platform::ChangeDirectory(".."));
  // The second step up shows that the rename did not disturb the levels above it either.
  EXPECT_TRUE(DescriptorIs(cRoot));
  EXPECT_EQ(platform::CurrentDirectory(), "C:\\");
}

TEST_F(DrivesTest, SymbolicLinksInTypedPathsAreFollowed) {
  // The link lies on C: but its target is on D:, so following it takes the descriptor out of the
  // C: tree while the DOS path still starts with C:.
  std::filesystem::create_directory_symlink(dRoot + "/Work", cRoot + "/ToWork");
  // One name below the current directory, as the scan's descent would be.
  for (const char* typed : {"C:\\ToWork", "ToWork"}) {
    SCOPED_TRACE(typed);
    // Starting again from the root makes "ToWork" resolve in the same place as the absolute form,
    // so both spellings are compared under equal conditions.
    ASSERT_TRUE(platform::ChangeDirectory("C:\\"));
    ASSERT_TRUE(platform::ChangeDirectory(typed));
    EXPECT_TRUE(DescriptorIs(dRoot + "/Work"));
  }
  ASSERT_TRUE(platform::ChangeDirectory("C:\\towork\\Sub"));
  // The link's own name is matched without regard to case and shown as the host spells it; the
  // target's name does not appear.
  EXPECT_EQ(platform::CurrentDirectory(), "C:\\ToWork\\Sub");
  EXPECT_TRUE(DescriptorIs(dRoot + "/Work/Sub"));
  // ".." goes back the way it came, not to the link target's parent.
  ASSERT_TRUE(platform::ChangeDirectory(".."));
  ASSERT_TRUE(platform::ChangeDirectory(".."));
  // From C:\ToWork\Sub the first step up gives C:\ToWork and the second C:\. Following the host's
  // own parent entries would have ended in the root of D: instead.
  EXPECT_TRUE(DescriptorIs(cRoot));
}

TEST_F(DrivesTest, UnopenableRootCannotBeSelected) {
  // The "/" joins before the "+", so the missing directory's path is complete before it is
  // appended to the map text.
  UseDrives("C=" + cRoot + ";E=" + tree / "missing");
  // Mapping a letter does not require its directory to exist; the failure shows only when the
  // drive is selected.
  EXPECT_TRUE(platform::IsDriveMapped('E'));
  EXPECT_FALSE(platform::ChangeDirectory("E:"));
  EXPECT_EQ(platform::CurrentDrive(), 'C');
}

TEST_F(DrivesTest, DirectoriesOfVirtualFileSystemsAreRefused) {
  struct stat status;
  if (stat("/proc/self", &status) != 0) {
    GTEST_SKIP() << "no /proc here";
  }
  // Reaches /proc in two ways: as a directory below the root of Z:, and as the root of P: itself.
  UseDrives("C=" + cRoot + ";Z=/;P=/proc");
  EXPECT_FALSE(platform::ChangeDirectory("Z:\\proc"));
  // The drive was selected before its directory failed; P: is not selected at all.
  EXPECT_EQ(platform::CurrentDirectory(), "Z:\\");
  EXPECT_FALSE(platform::ChangeDirectory("P:"));
  EXPECT_EQ(platform::CurrentDirectory(), "Z:\\");
}

TEST_F(DrivesTest, ExpandPath) {
  ASSERT_TRUE(platform::ChangeDirectory("C:\\Docs\\Letters"));
  struct Row {
    const char* label;
    const char* name;
    const char* expected;  // nullptr: refused.
  };
  // The files named here do not exist, so the expansion works on the text and keeps the case as
  // written. "D:y" becomes D:\y because D: is still at its root.
  const Row rows[] = {
      {"bare name in a subdirectory", "memo.TXT", "C:\\Docs\\Letters\\memo.TXT"},
      {"relative path folded", "..\\Notes\\.\\a.txt", "C:\\Docs\\Notes\\a.txt"},
      {"absolute path", "\\x", "C:\\x"},
      {"other drive", "D:y", "D:\\y"},
      {"unmapped drive", "Q:y", nullptr},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.label);
    std::array<char, 256> buffer{};
    bool expanded = platform::ExpandPath(row.name, buffer);
    // An assertion and not an expectation, since the buffer may only be compared when the
    // expansion took place.
    ASSERT_EQ(expanded, row.expected != nullptr);
    if (expanded) {
      EXPECT_STREQ(buffer.data(), row.expected);
    }
  }

  ASSERT_TRUE(platform::ChangeDirectory("C:\\"));
  std::array<char, 256> buffer{};
  ASSERT_TRUE(platform::ExpandPath("top", buffer));
  // At the root the current directory already ends in a backslash, so no second one may be
  // inserted before the name.
  EXPECT_STREQ(buffer.data(), "C:\\top");

  // 255 bytes fit; 256 do not, nor a buffer without room for the NUL.
  std::string name(255 - 3, 'n');
  // The name has 252 bytes and "C:\" adds 3, which gives 255, and the NUL fills the last of the
  // buffer's 256 bytes.
  EXPECT_TRUE(platform::ExpandPath(name, buffer));
  EXPECT_EQ(std::string(buffer.data()).size(), 255u);
  EXPECT_FALSE(platform::ExpandPath(name + "n", buffer));
  // "C:\abc" needs 6 characters and a NUL, 7 bytes in all, and is refused; "C:\ab" needs exactly 6
  // and fits.
  std::array<char, 6> small{};
  EXPECT_FALSE(platform::ExpandPath("abc", small));
  EXPECT_TRUE(platform::ExpandPath("ab", small));
  EXPECT_STREQ(small.data(), "C:\\ab");
}

TEST_F(DrivesTest, DirectoryPathOver255BytesCannotBeEntered) {
  // 3 + 200 + 1 + 51 = 255 bytes reach the limit; one more byte is refused.
  std::string longName(200, 'L');
  tree.MakeDirectory("c/" + longName + "/" + std::string(51, 'a'));
  tree.MakeDirectory("c/" + longName + "/" + std::string(52, 'b'));
  ASSERT_TRUE(platform::ChangeDirectory("C:\\" + longName));
  EXPECT_TRUE(platform::ChangeDirectory(std::string(51, 'a')));
  // Back to the long directory, 203 bytes as a DOS path, so that the next name is tried from
  // there: 203 + 1 + 52 = 256.
  ASSERT_TRUE(platform::ChangeDirectory(".."));
  EXPECT_FALSE(platform::ChangeDirectory(std::string(52, 'b')));
  // The limit holds for an absolute path as well, and the check after it shows that neither
  // refusal moved the current directory.
  EXPECT_FALSE(platform::ChangeDirectory("C:\\" + longName + "\\" + std::string(52, 'b')));
  EXPECT_EQ(platform::CurrentDirectory(), "C:\\" + longName);
}

TEST(SplitPathTest, SplitsDirectoryNameAndExtension) {
  struct Row {
    const char* path;
    const char* directory;
    const char* baseName;
    const char* extension;
  };
  // Joined in order, the three parts give the path back: the directory keeps its last separator or
  // colon, and the extension its dot. Only the last dot of the name counts, a dot at its start
  // begins no extension, and dots in directory names are ignored.
  const Row rows[] = {
      {"NOTES.TXT", "", "NOTES", ".TXT"},
      {"C:\\Docs\\report.final.docx", "C:\\Docs\\", "report.final", ".docx"},
      {"a/b/index.html", "a/b/", "index", ".html"},
      {".bashrc", "", ".bashrc", ""},
      {".config.old", "", ".config", ".old"},
      {"README", "", "README", ""},
      {"name.", "", "name", "."},
      {"C:file.c", "C:", "file", ".c"},
      {"C:\\Dir.d\\plain", "C:\\Dir.d\\", "plain", ""},
      {"..", "", "..", ""},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.path);
    // Filled beforehand so that a part left untouched shows up; an empty part must be written as
    // empty.
    std::string directory = "junk";
    std::string baseName = "junk";
    std::string extension = "junk";
    platform::SplitPath(row.path, &directory, &baseName, &extension);
    EXPECT_EQ(directory, row.directory);
    EXPECT_EQ(baseName, row.baseName);
    EXPECT_EQ(extension, row.extension);
  }
}

// The one folding of "." and ".." that DOS paths and host paths share.
TEST(FoldedComponentsTest, DotsFoldOnTheTextAndNeverClimbAboveTheRoot) {
  struct Row {
    const char* label;
    const char* base;
    // The number of leading bytes of base that ".." may not remove: 3 for "C:\" and 1 for "/".
    std::size_t rootLength;
    char separator;
    const char* path;
    const char* expected;
  };
  const Row rows[] = {
      {"names below a drive's root", "C:\\", 3, '\\', "a\\.\\b", "C:\\a\\b"},
      {"back to the parent", "C:\\Docs\\Letters", 3, '\\', "..\\Notes", "C:\\Docs\\Notes"},
      {"back to the drive's root", "C:\\Docs", 3, '\\', "..", "C:\\"},
      {"no higher than the drive's root", "C:\\Docs", 3, '\\', "..\\..\\..\\x", "C:\\x"},
      {"either separator, empty components skipped", "C:\\", 3, '\\', "a//b\\\\c", "C:\\a\\b\\c"},
      {"a host path", "/", 1, '/', "//x/./y/../z", "/x/z"},
      {"no higher than the host's root", "/", 1, '/', "/a/../../..", "/"},
      {"a last component dropped", "/", 1, '/', "a/b/..", "/a"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.label);
    std::string folded = row.base;
    // For "C:\Docs" with "..\..\..\x", the first ".." leaves "C:\", the next two find nothing
    // above the root to drop, and x is appended to give "C:\x".
    platform::AppendFoldedComponents(&folded, row.rootLength, row.separator, row.path);
    EXPECT_EQ(folded, row.expected);
  }
}

TEST_F(DrivesTest, HostPathResolvesCaseInsensitively) {
  tree.Write("c/Docs/Letters/Memo.txt", "m");
  ASSERT_TRUE(platform::ChangeDirectory("C:\\Docs"));
  struct Row {
    const char* label;
    const char* dosPath;
    const char* expected;  // Relative to the fixture's tree; nullptr: none.
  };
  // Only the last name may be missing, and is then returned as written, which gives a path for a
  // file yet to be created. A directory on the way must exist and be a directory, or there is no
  // result.
  const Row rows[] = {
      {"exact", "C:\\Docs\\Letters\\Memo.txt", "/c/Docs/Letters/Memo.txt"},
      {"upper-cased as the program records paths", "C:\\DOCS\\LETTERS\\MEMO.TXT",
       "/c/Docs/Letters/Memo.txt"},
      {"relative to the drive's current directory", "letters\\memo.txt",
       "/c/Docs/Letters/Memo.txt"},
      {"a directory", "C:\\DOCS\\", "/c/Docs"},
      {"the root", "D:\\", "/d"},
      {"a missing last name is kept as written", "C:\\DOCS\\Gone.TXT", "/c/Docs/Gone.TXT"},
      {"a missing directory", "C:\\Gone\\x.txt", nullptr},
      {"a file used as a directory", "C:\\Docs\\file.txt\\x", nullptr},
      {"an unmapped drive", "Q:\\x", nullptr},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.label);
    std::optional<std::string> host = platform::HostPath(row.dosPath);
    ASSERT_EQ(host.has_value(), row.expected != nullptr);
    if (host) {
      EXPECT_EQ(*host, tree.Path() + row.expected);
    }
  }
  // Resolving changed nothing.
  EXPECT_EQ(platform::CurrentDirectory(), "C:\\Docs");
  EXPECT_TRUE(DescriptorIs(cRoot + "/Docs"));
}

TEST_F(DrivesTest, DosPathTakesTheLongestRoot) {
  // The roots overlap on purpose: a path below c/Docs lies under all three, and the longest root,
  // E:, must win. The slash at the end of E:'s root must not count as part of its length or its
  // name.
  UseDrives("C=" + cRoot + ";E=" + cRoot + "/Docs/;Z=/");
  struct Row {
    std::string hostPath;
    const char* expected;  // nullptr: none.
  };
  const Row rows[] = {
      {cRoot + "/Docs/Letters/m.txt", "E:\\Letters\\m.txt"},
      {cRoot + "/Docs", "E:\\"},
      {cRoot + "/Docsx/a", "C:\\Docsx\\a"},  // A root is a whole component.
      {cRoot + "//x/./y/../z", "C:\\x\\z"},
      {"/etc/passwd", "Z:\\etc\\passwd"},
      {"/", "Z:\\"},
      {"relative/path", nullptr},
  };
  for (const Row& row : rows) {
    // Several of these paths do not exist on the host, so a missing file must not prevent the
    // translation.
    SCOPED_TRACE(row.hostPath);
    std::optional<std::string> dos = platform::DosPath(row.hostPath);
    ASSERT_EQ(dos.has_value(), row.expected != nullptr);
    if (dos) {
      EXPECT_EQ(*dos, row.expected);
    }
  }
  UseDrives("C=" + cRoot);
  // With no drive mapped to the host's root, a path outside C: has no DOS form.
  EXPECT_EQ(platform::DosPath("/etc"), std::nullopt);
}

TEST_F(DrivesTest, MapDriveAndTheDefaultMap) {
  EXPECT_FALSE(platform::IsDriveMapped('W'));
  // The letter is given in lower case and must be found in upper case. Work/Sub also lies on D:,
  // but W: has the longer root and so takes the path.
  platform::MapDrive('w', dRoot + "/Work");
  EXPECT_TRUE(platform::IsDriveMapped('W'));
  EXPECT_EQ(platform::DosPath(dRoot + "/Work/Sub"), std::optional<std::string>("W:\\Sub"));
  ASSERT_TRUE(platform::ChangeDirectory("W:\\SUB"));
  EXPECT_TRUE(DescriptorIs(dRoot + "/Work/Sub"));

  // Without SEEKPAD_DRIVES: C: is the home directory and Z: is /.
  const char* oldHome = std::getenv("HOME");
  // Copied because the pointer from getenv may no longer be valid once setenv has replaced the
  // value.
  std::string savedHome = oldHome != nullptr ? oldHome : "";
  setenv("HOME", cRoot.c_str(), 1);
  unsetenv("SEEKPAD_DRIVES");
  platform::ResetDrives();
  // The reset builds the map anew from the environment, so the letter added with MapDrive and the
  // fixture's D: are both gone.
  EXPECT_FALSE(platform::IsDriveMapped('W'));
  EXPECT_FALSE(platform::IsDriveMapped('D'));
  EXPECT_EQ(platform::CurrentDrive(), 'C');
  EXPECT_EQ(platform::DosPath(cRoot + "/Docs"), std::optional<std::string>("C:\\Docs"));
  EXPECT_EQ(platform::DosPath("/etc"), std::optional<std::string>("Z:\\etc"));
  EXPECT_TRUE(platform::ChangeDirectory("docs"));
  EXPECT_TRUE(DescriptorIs(cRoot + "/Docs"));
  setenv("HOME", savedHome.c_str(), 1);
}

TEST_F(DrivesTest, DriveMapText) {
  // Lower-case letters and trailing slashes are accepted, malformed entries
  // skipped, and with no C: the first mapped drive is current.
  UseDrives("d=" + dRoot + "/;junk;X=relative;=;" + "F=" + cRoot);
  EXPECT_FALSE(platform::IsDriveMapped('C'));
  EXPECT_FALSE(platform::IsDriveMapped('X'));
  EXPECT_TRUE(platform::IsDriveMapped('F'));
  EXPECT_EQ(platform::CurrentDrive(), 'D');
  EXPECT_EQ(platform::CurrentDirectory(), "D:\\");
  EXPECT_TRUE(DescriptorIs(dRoot));
  EXPECT_EQ(platform::DosPath(dRoot + "/Work"), std::optional<std::string>("D:\\Work"));
}

TEST_F(DrivesTest, UnusableDriveMapEntriesAreNamedAndTheRestKept) {
  struct Row {
    const char* label;
    std::string map;
    // In alphabetical order, because the loop below collects the letters from A to Z.
    std::string mapped;              // The letters mapped afterwards.
    std::vector<std::string> named;  // The entries the messages name.
  };
  // The empty entry between the two semicolons in the first row is passed over without a message,
  // so three are named and not four.
  const Row rows[] = {
      {"some usable",
       "d=" + dRoot + "/;junk;X=relative;=;;F=" + cRoot,
       "DF",
       {"junk", "X=relative", "="}},
      // With none usable the default map stands: C: is home, Z: is /.
      {"none usable", "junk;1=/tmp;C:/x", "CZ", {"junk", "1=/tmp", "C:/x"}},
      {"all usable", "C=" + cRoot + ";D=" + dRoot, "CD", {}},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.label);
    // The messages appear while the map is being read, so the capture has to surround UseDrives
    // alone.
    testing::internal::CaptureStderr();
    UseDrives(row.map);
    const std::string messages = testing::internal::GetCapturedStderr();
    std::string mapped;
    for (char letter = 'A'; letter <= 'Z'; ++letter) {
      if (platform::IsDriveMapped(letter)) {
        mapped += letter;
      }
    }
    EXPECT_EQ(mapped, row.mapped);
    // Counting line ends ties the output to one line for each unusable entry, so an extra message
    // fails the test even when the expected ones are present.
    EXPECT_EQ(std::count(messages.begin(), messages.end(), '\n'),
              static_cast<long>(row.named.size()))
        << messages;
    for (const std::string& entry : row.named) {
      EXPECT_NE(messages.find("\"" + entry + "\""), std::string::npos) << messages;
    }
  }
}

TEST_F(DrivesTest, RootsAreResolvedOnceSoPathsBelowThemLieOnTheirDrive) {
  const std::string link = tree / "link-to-d";
  std::filesystem::create_directory_symlink(dRoot, link);
  // Both roots are given in a roundabout form: C: climbs from d/Work back to the tree and down
  // into c, and E: goes through a link with a slash at the end.
  UseDrives("C=" + tree / "d/Work/../../c" + ";E=" + link + "/");
  struct Row {
    std::string hostPath;
    const char* expected;
  };
  // The second and third rows reach the same drive, once by the real directory and once through
  // the link.
  const Row rows[] = {
      {cRoot + "/Docs", "C:\\Docs"},
      {dRoot + "/Work", "E:\\Work"},
      {link + "/Work/Sub", "E:\\Work\\Sub"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.hostPath);
    EXPECT_EQ(platform::DosPath(row.hostPath), std::optional<std::string>(row.expected));
  }
  // The answer uses the root's resolved directory and not the link that the map was written with.
  EXPECT_EQ(platform::HostPath("E:\\WORK"), std::optional<std::string>(dRoot + "/Work"));
}

TEST_F(DrivesTest, DirectoriesOnTheWayNeedOnlyBePassedThrough) {
  // The unprivileged user must be able to pass through the top of the tree, or the checks below
  // would fail for the wrong reason.
  ASSERT_EQ(chmod(tree.Path().c_str(), 0755), 0);
  tree.Write("c/xonly/inner/note.txt", "x");
  tree.Write("c/private/inner/note.txt", "x");
  // Mode 0711 lets others pass through the directory but not list it, while 0700 below gives them
  // neither right.
  ASSERT_EQ(chmod((cRoot + "/xonly").c_str(), 0711), 0);
  ASSERT_EQ(chmod((cRoot + "/private").c_str(), 0700), 0);
  // Expectations made in the child would not reach this process, so each check returns a number of
  // its own, which the final message prints.
  const int result = RunUnprivileged([this] {
    platform::ResetDrives();
    // Below a directory that may be passed but not listed.
    if (!platform::ChangeDirectory("C:\\xonly\\inner")) {
      return 1;
    }
    platform::FindRecord record;
    // FindFirst returns 0 on success. Only the inner directory has to be listed here, not the one
    // above it.
    if (platform::FindFirst("note.txt", 0, record) != 0 || record.name != "note.txt") {
      return 2;
    }
    if (platform::HostPath("C:\\xonly\\inner\\note.txt") != cRoot + "/xonly/inner/note.txt") {
      return 3;
    }
    // The passable directory itself may be current; its listing fails.
    if (!platform::ChangeDirectory("C:\\xonly")) {
      return 4;
    }
    // The pattern needs a listing of xonly itself, which its mode denies, so finding anything is
    // the failure.
    if (platform::FindFirst("*.*", 0x3F, record) == 0) {
      return 5;
    }
    // A directory that may not be passed: neither current nor on the way.
    if (platform::ChangeDirectory("C:\\private") ||
        platform::ChangeDirectory("C:\\private\\inner")) {
      return 6;
    }
    int error = 0;
    // Lack of rights must be told apart from a missing directory, hence the check of the error
    // code and not just of the empty result.
    if (platform::HostPath("C:\\private\\inner\\note.txt", &error) || error != EACCES) {
      return 7;
    }
    return 0;
  });
  if (result == CannotDropRights) {
    GTEST_SKIP() << "cannot run as an unprivileged user here";
  }
  EXPECT_EQ(result, 0) << "check " << result << " failed in the unprivileged child";
}

// A mount made since the last change, one name below the current directory,
// as a search started right below the last one would meet it. The child
// mounts in a mount namespace of its own, so nothing stays mounted.
TEST_F(DrivesTest, AMountMadeSinceTheLastChangeIsSeenOneNameBelow) {
  if (geteuid() != 0) {
    GTEST_SKIP() << "mounting needs root";
  }
  const std::string mountPoint = tree.MakeDirectory("c/Docs/Proc");
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    // The namespace is split off first and its mounts are then made private all the way down. Were
    // they still shared, the mount below would spread to the parent's namespace.
    if (unshare(CLONE_NEWNS) != 0 ||
        mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0) {
      _exit(CannotDropRights);
    }
    // Descriptors opened before reach the directories of the old namespace.
    platform::ResetDrives();
    // Makes Docs current before the mount, so that Proc is entered as one step down from a
    // directory already open.
    if (!platform::ChangeDirectory("C:\\Docs")) {
      _exit(1);
    }
    if (mount("proc", mountPoint.c_str(), "proc", 0, nullptr) != 0) {
      _exit(CannotDropRights);
    }
    // The path ends in a directory that existed before the mount, so a check remembered from
    // earlier would wrongly let it through.
    const bool entered = platform::ChangeDirectory("C:\\Docs\\Proc");
    const std::string current = platform::CurrentDirectory();
    umount2(mountPoint.c_str(), MNT_DETACH);
    // Leaves at once, without running destructors or exit handlers, since the tree belongs to the
    // parent and is still in use there. Code 3 means the change was refused but the current
    // directory moved all the same.
    _exit(entered ? 2 : current != "C:\\Docs" ? 3 : 0);
  }
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  // A child ended by a signal has no exit code, so this must hold before the code is read.
  ASSERT_TRUE(WIFEXITED(status));
  if (WEXITSTATUS(status) == CannotDropRights) {
    GTEST_SKIP() << "cannot mount here";
  }
  EXPECT_EQ(WEXITSTATUS(status), 0) << "2: the virtual file system was entered";
}

}  // namespace
