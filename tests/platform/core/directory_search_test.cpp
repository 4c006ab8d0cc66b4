// Directory search over real entries of every kind.

#include "platform/core/disk/directory_search.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/statfs.h>
#include <sys/sysmacros.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <filesystem>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "platform/core/disk/directory_listing.h"
#include "platform/core/disk/drives.h"
#include "platform/core/disk/scan_helper.h"
#include "platform/core/disk/virtual_mounts.h"
#include "tests/platform/drive_fixture.h"

namespace {

using platform::FA_ARCH;
using platform::FA_DIREC;
using platform::FA_HIDDEN;
using platform::FA_RDONLY;
using platform::FA_SYSTEM;

// The mask given when a test wants directories, hidden entries and system entries delivered along
// with the plain files.
constexpr unsigned AllEntries = 0x3F;

// The names of a host directory in the order the file system lists them.
std::vector<std::string> HostListing(const std::string& directory) {
  // The names are left unsorted on purpose, because the tests compare a search with the order
  // readdir gives. A directory that cannot be opened yields an empty list, just like an empty one.
  std::vector<std::string> names;
  DIR* dir = opendir(directory.c_str());
  if (dir == nullptr) {
    return names;
  }
  while (dirent* entry = readdir(dir)) {
    std::string name = entry->d_name;
    if (name != "." && name != "..") {
      names.push_back(name);
    }
  }
  closedir(dir);
  return names;
}

// Holds copies of the name and attributes, since the same FindRecord is filled again for each
// entry.
struct Found {
  std::string name;
  unsigned attributes;
};

// Every entry a search delivers, in order.
std::vector<Found> Search(std::string_view pattern, unsigned mask) {
  // FindFirst already delivers the first match, so the record is stored before FindNext is called.
  // Any status other than 0 ends the loop, so a failed search and one without matches both return
  // an empty list.
  std::vector<Found> found;
  platform::FindRecord record;
  for (int status = platform::FindFirst(pattern, mask, record); status == 0;
       status = platform::FindNext(record)) {
    found.push_back({record.name, record.attributes});
  }
  return found;
}

std::vector<std::string> Names(const std::vector<Found>& found) {
  std::vector<std::string> names;
  for (const Found& f : found) {
    names.push_back(f.name);
  }
  return names;
}

// The host listing without the names the search must leave out, with "."
// and ".." first in a subdirectory.
std::vector<std::string> ExpectedOrder(const std::string& directory,
                                       const std::set<std::string>& leftOut, bool isSubdirectory) {
  // The dot entries are put in front by hand because HostListing drops them wherever the host
  // lists them. The root of a drive is expected to have none, so callers pass false for it.
  std::vector<std::string> names;
  if (isSubdirectory) {
    names = {".", ".."};
  }
  for (const std::string& name : HostListing(directory)) {
    if (!leftOut.count(name)) {
      names.push_back(name);
    }
  }
  return names;
}

// Makes a socket file at the path and reports whether that worked. A caller has to cope with
// false, since a long temporary path may not fit into sun_path.
bool MakeSocket(const std::string& path) {
  int fd = socket(AF_UNIX, SOCK_STREAM, 0);
  if (fd < 0) {
    return false;
  }
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  if (path.size() >= sizeof address.sun_path) {
    return false;
  }
  // copy writes no terminating zero. The zeroed structure supplies it, and the length check above
  // keeps at least one byte free for it.
  path.copy(address.sun_path, path.size());
  bool bound = bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
  // Closing the descriptor does not remove the socket's name from the directory, and that name is
  // all the tests need.
  close(fd);
  return bound;
}

class DirectorySearchTest : public DriveFixture {
 protected:
  // Fills drive C with one entry of each kind and makes its root current. The base class goes
  // first because tree and cRoot are used right after it.
  void SetUp() override {
    DriveFixture::SetUp();
    tree.Write("c/plain.txt", "plain");
    tree.Write("c/.hidden", "h");
    tree.Write("c/readonly.txt", "r");
    chmod((cRoot + "/readonly.txt").c_str(), 0444);
    tree.Write("c/noextension", "n");
    tree.Write("c/sub/inner.txt", "inner");
    tree.MakeDirectory("c/.hiddendir");
    ASSERT_EQ(mkfifo((cRoot + "/pipe").c_str(), 0644), 0);
    // The link points to itself, so following it fails. Together with the dangling link it covers
    // links whose target cannot be determined.
    std::filesystem::create_symlink("loop", cRoot + "/loop");
    std::filesystem::create_symlink("plain.txt", cRoot + "/tofile");
    std::filesystem::create_directory_symlink("sub", cRoot + "/todir");
    std::filesystem::create_symlink("nowhere", cRoot + "/dangling");
    hasSocket = MakeSocket(cRoot + "/sock");
    // From here on the names test what a DOS path can hold. "z:" and "c:drive.txt" begin like a
    // drive and are left out, while the colon in "note:1.txt" comes later and the name is
    // delivered.
    tree.Write("c/bad\nname", "b");
    tree.Write("c/tab\tname", "t");
    tree.Write("c/back\\slash.txt", "s");
    tree.MakeDirectory("c/z:");
    tree.Write("c/c:drive.txt", "d");
    tree.Write("c/note:1.txt", "n");
    // Patterns without a drive, such as "*.*", are searched in the current directory, so each test
    // starts from the root of C.
    ASSERT_TRUE(platform::ChangeDirectory("C:\\"));
  }

  // Stays false when the socket could not be made; the attribute test then does not expect an
  // entry for it.
  bool hasSocket = false;
};

TEST_F(DirectorySearchTest, AttributesOfEveryKindInListingOrder) {
  // A link to a file counts as a file, but a link to a directory is FA_SYSTEM without FA_DIREC,
  // the same as a link that leads nowhere. A leading dot adds FA_HIDDEN to files and directories
  // alike.
  std::map<std::string, unsigned> expected = {
      {"plain.txt", FA_ARCH},    {".hidden", FA_ARCH | FA_HIDDEN},
      {"readonly.txt", FA_ARCH}, {"noextension", FA_ARCH},
      {"sub", FA_DIREC},         {".hiddendir", FA_DIREC | FA_HIDDEN},
      {"pipe", FA_SYSTEM},       {"loop", FA_SYSTEM},
      {"tofile", FA_ARCH},       {"todir", FA_SYSTEM},
      {"dangling", FA_SYSTEM},   {"note:1.txt", FA_ARCH},
  };
  if (hasSocket) {
    expected["sock"] = FA_SYSTEM;
  }

  std::vector<Found> found = Search("*.*", AllEntries);
  // Names a DOS path cannot hold are left out: control characters, a
  // backslash, a leading drive.
  EXPECT_EQ(Names(found),
            ExpectedOrder(cRoot, {"bad\nname", "tab\tname", "back\\slash.txt", "z:", "c:drive.txt"},
                          false));
  for (const Found& f : found) {
    SCOPED_TRACE(f.name);
    // The lookup below would insert a missing name with the value 0 and enlarge the map, which
    // would also distort the count compared at the end. Checking the name first prevents both.
    ASSERT_TRUE(expected.count(f.name));
    // The read-only bit is not known before it is asked for.
    EXPECT_EQ(f.attributes, expected[f.name]);
  }
  EXPECT_EQ(found.size(), expected.size());
}

TEST_F(DirectorySearchTest, ReadOnlySizeAndTimeOnRequest) {
  struct stat status;
  // One status serves two entries: plain.txt and tofile, the link to it, must report the same size
  // and time.
  ASSERT_EQ(stat((cRoot + "/plain.txt").c_str(), &status), 0);
  std::map<std::string, platform::FindRecord> records;
  platform::FindRecord record;
  int seen = 0;
  for (int s = platform::FindFirst("*.*", AllEntries, record); s == 0;
       s = platform::FindNext(record)) {
    SCOPED_TRACE(record.name);
    if (record.name == "readonly.txt") {
      // The attributes have to be read before ReadOnly is called, because that call adds FA_RDONLY
      // to the record. Swapping the two lines would make this check fail.
      EXPECT_EQ(record.attributes & FA_RDONLY, 0u);
      EXPECT_TRUE(record.ReadOnly());
      EXPECT_EQ(record.attributes, FA_ARCH | FA_RDONLY);
      EXPECT_EQ(record.Size(), 1);
      ++seen;
    } else if (record.name == "plain.txt" || record.name == "tofile") {
      // A link to a file reports the file.
      EXPECT_EQ(record.Size(), 5);
      EXPECT_EQ(record.Time(), status.st_mtime);
      EXPECT_FALSE(record.ReadOnly());
      EXPECT_EQ(record.attributes, FA_ARCH);
      ++seen;
    }
  }
  // The checks above run only for three names, so this count makes sure that none was missing from
  // the listing.
  EXPECT_EQ(seen, 3);
}

TEST_F(DirectorySearchTest, SubdirectoryListsDotEntriesFirst) {
  tree.Write("c/sub/.dotfile", "d");
  tree.MakeDirectory("c/sub/deeper");
  ASSERT_TRUE(platform::ChangeDirectory("sub"));
  std::vector<Found> found = Search("*.*", AllEntries);
  EXPECT_EQ(Names(found), ExpectedOrder(cRoot + "/sub", {}, true));
  // Ends the test before the two indexed reads if the listing is too short.
  ASSERT_GE(found.size(), 2u);
  EXPECT_EQ(found[0].attributes, FA_DIREC);
  EXPECT_EQ(found[1].attributes, FA_DIREC);
}

TEST_F(DirectorySearchTest, PatternsAndMasks) {
  struct Row {
    const char* pattern;
    unsigned mask;
    std::set<std::string> expected;
  };
  // The files delivered with a mask of 0. The rows with one attribute repeat them, since a mask
  // adds kinds of entries and does not narrow the search to them.
  std::set<std::string> plainFiles = {"plain.txt", "readonly.txt", "noextension", "tofile",
                                      "note:1.txt"};
  // ".hiddendir" is in neither single-attribute row, because it needs both FA_HIDDEN and FA_DIREC.
  // "*.*" also matches names without a dot, letter case is ignored in file names and directories,
  // and a forward slash separates as well as a backslash.
  const Row rows[] = {
      {"*.*", 0, plainFiles},
      {"*", 0, plainFiles},
      {"*.*",
       FA_HIDDEN,
       {"plain.txt", "readonly.txt", "noextension", "tofile", "note:1.txt", ".hidden"}},
      {"*.*",
       FA_DIREC,
       {"plain.txt", "readonly.txt", "noextension", "tofile", "note:1.txt", "sub"}},
      {"*.TXT", AllEntries, {"plain.txt", "readonly.txt", "note:1.txt"}},
      {"?lain.*", AllEntries, {"plain.txt"}},
      {"noext*.*", AllEntries, {"noextension"}},
      {"SUB\\*.*", AllEntries, {".", "..", "inner.txt"}},
      {"C:/sub/*.txt", AllEntries, {"inner.txt"}},
      {"nothing*", AllEntries, {}},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.pattern);
    std::vector<std::string> names = Names(Search(row.pattern, row.mask));
    // Compared as sets, so this test says nothing about order.
    EXPECT_EQ(std::set<std::string>(names.begin(), names.end()), row.expected);
  }
  platform::FindRecord record;
  EXPECT_NE(platform::FindFirst("missing\\*.*", AllEntries, record), 0);
  // After a failed FindFirst the record holds no search, and FindNext on it has to fail as well.
  EXPECT_NE(platform::FindNext(record), 0);
}

TEST_F(DirectorySearchTest, SearchesUnderWayAtOnce) {
  // Both orders come from searches that run alone and serve as the reference for the interleaved
  // ones.
  std::vector<std::string> rootOrder = Names(Search("*.*", AllEntries));
  std::vector<std::string> subOrder = Names(Search("sub\\*.*", AllEntries));
  // With more than three entries both searches are still unfinished when the loop steps into the
  // subdirectory after the second name.
  ASSERT_GT(rootOrder.size(), 3u);

  // Two records over the same directory, interleaved, and a third over a
  // subdirectory entered in between, as the scan does.
  platform::FindRecord first;
  platform::FindRecord second;
  std::vector<std::string> firstNames;
  std::vector<std::string> secondNames;
  int firstStatus = platform::FindFirst("*.*", AllEntries, first);
  int secondStatus = platform::FindFirst("*.*", AllEntries, second);
  while (firstStatus == 0 || secondStatus == 0) {
    if (firstStatus == 0) {
      firstNames.push_back(first.name);
      firstStatus = platform::FindNext(first);
    }
    // The first list grows by one name in each pass until its search ends, so its size is 2 in a
    // single pass. The change of directory thus happens once, with both searches open.
    if (firstNames.size() == 2) {
      ASSERT_TRUE(platform::ChangeDirectory("sub"));
      std::vector<std::string> inner = Names(Search("*.*", AllEntries));
      EXPECT_EQ(inner, subOrder);
      ASSERT_TRUE(platform::ChangeDirectory(".."));
    }
    if (secondStatus == 0) {
      secondNames.push_back(second.name);
      secondStatus = platform::FindNext(second);
    }
  }
  EXPECT_EQ(firstNames, rootOrder);
  EXPECT_EQ(secondNames, rootOrder);

  // A record moved mid-search carries on where it was.
  platform::FindRecord moving;
  // The name is copied before the move, because the first match is already in the record and
  // FindNext on the target delivers the second.
  ASSERT_EQ(platform::FindFirst("*.*", AllEntries, moving), 0);
  std::vector<std::string> movedNames = {moving.name};
  platform::FindRecord target = std::move(moving);
  while (platform::FindNext(target) == 0) {
    movedNames.push_back(target.name);
  }
  EXPECT_EQ(movedNames, rootOrder);
}

// The scan lists a directory it has just entered and leaves it only after
// the listing ended; a listing may also outlive its directory, or share it
// with a second one. Enough names that the listing reads the directory in
// several parts, so a descriptor taken away mid-listing would cut it short.
TEST_F(DirectorySearchTest, ListingOfAnEnteredDirectoryOutlivesItsLeaving) {
  for (int i = 0; i < 1500; ++i) {
    tree.Write("c/big/entry-with-a-longish-name-" + std::to_string(i), "");
  }
  const std::vector<std::string> bigOrder = ExpectedOrder(cRoot + "/big", {}, true);
  const std::vector<std::string> rootOrder = Names(Search("*.*", AllEntries));
  // Counts the open descriptors of this process. The iterator's own descriptor is in every count,
  // so it cancels out when two counts are compared.
  auto openDescriptors = [] {
    return std::distance(std::filesystem::directory_iterator("/proc/self/fd"),
                         std::filesystem::directory_iterator());
  };
  // Taken after the searches above, so that descriptors kept open by an ordinary search are
  // already part of the starting count.
  const auto descriptorsBefore = openDescriptors();

  // Entering and leaving the same directory several times shows whether anything left over from
  // one round disturbs the next. Both records end with the round.
  for (int round = 0; round < 3; ++round) {
    SCOPED_TRACE("round " + std::to_string(round));
    ASSERT_TRUE(platform::ChangeDirectory("C:\\big"));
    platform::FindRecord first;
    platform::FindRecord second;
    ASSERT_EQ(platform::FindFirst("*.*", AllEntries, first), 0);
    ASSERT_EQ(platform::FindFirst("*.*", AllEntries, second), 0);
    std::vector<std::string> firstNames = {first.name};
    std::vector<std::string> secondNames = {second.name};
    // The second record is brought to 601 names while the first stays at one. When the directory
    // is left, one listing is at its start and the other well inside the 1502 entries.
    for (int i = 0; i < 600 && platform::FindNext(second) == 0; ++i) {
      secondNames.push_back(second.name);
    }

    ASSERT_TRUE(platform::ChangeDirectory(".."));
    EXPECT_TRUE(DescriptorIs(cRoot));
    // A full search of the root runs while both listings of the directory just left are still
    // open, so it must not take over or move their positions.
    EXPECT_EQ(Names(Search("*.*", AllEntries)), rootOrder);
    while (platform::FindNext(first) == 0) {
      firstNames.push_back(first.name);
    }
    while (platform::FindNext(second) == 0) {
      secondNames.push_back(second.name);
    }
    EXPECT_EQ(firstNames, bigOrder);
    EXPECT_EQ(secondNames, bigOrder);
  }

  // Listed again while current, it is listed in full again.
  ASSERT_TRUE(platform::ChangeDirectory("big"));
  // Searching twice without changing directory shows that the first search does not leave the next
  // one at the end of the listing.
  EXPECT_EQ(Names(Search("*.*", AllEntries)), bigOrder);
  EXPECT_EQ(Names(Search("*.*", AllEntries)), bigOrder);
  ASSERT_TRUE(platform::ChangeDirectory(".."));
  // The records are gone and the directory has been left, so a higher count would mean that a
  // descriptor was never closed.
  EXPECT_EQ(openDescriptors(), descriptorsBefore);
}

TEST_F(DirectorySearchTest, FullPathsOver255BytesAreNotDelivered) {
  // "C:\" + 200 + "\" + 51 = 255 bytes is delivered; one byte more is not.
  std::string directory(200, 'D');
  tree.Write("c/" + directory + "/" + std::string(51, 'a'), "a");
  // This name makes 3 + 200 + 1 + 52 = 256 bytes. The limit holds for directories too: the one
  // below comes to 264 and is left out as well.
  tree.Write("c/" + directory + "/" + std::string(52, 'b'), "b");
  tree.MakeDirectory("c/" + directory + "/" + std::string(60, 'c'));
  ASSERT_TRUE(platform::ChangeDirectory(directory));
  EXPECT_EQ(
      Names(Search("*.*", AllEntries)),
      ExpectedOrder(cRoot + "/" + directory, {std::string(52, 'b'), std::string(60, 'c')}, true));
}

TEST_F(DirectorySearchTest, VirtualMountPointsAreNotDelivered) {
  struct statfs proc;
  constexpr long ProcMagic = 0x9fa0;
  // A directory named /proc may exist without the file system being mounted on it, and it would
  // then be an ordinary entry. Hence the check of the type and not just of the path.
  if (statfs("/proc", &proc) != 0 || proc.f_type != ProcMagic) {
    GTEST_SKIP() << "/proc is not mounted here";
  }
  UseDrives("Z=/");
  ASSERT_TRUE(platform::ChangeDirectory("Z:\\"));
  std::vector<std::string> names = Names(Search("*.*", AllEntries));
  EXPECT_EQ(std::count(names.begin(), names.end(), "proc"), 0);
  // Without this check an empty listing would pass the one above.
  EXPECT_EQ(std::count(names.begin(), names.end(), "etc"), 1);
  // Leaving the name out of listings is not enough: entering the mount point by its path has to be
  // refused too.
  EXPECT_NE(platform::ChangeDirectory("Z:\\proc"), true);
}

TEST(VirtualMountsTest, ParsesTypesDevicesAndEscapedMountPoints) {
  TempDir tree("seekpad-mounts");
  std::filesystem::create_directories(tree / "with space/inside");
  // Mount tables write a space as a backslash and the octal digits 040. The parser has to turn it
  // back, or the directory looked up below would not be found.
  std::string escaped = tree.Path() + "/with\\040space";
  // The type follows the lone dash. The first line has the extra field "shared:5" in front of it
  // and the others do not, so the type cannot be found by counting fields. The last line fits no
  // format and must not disturb the rest.
  std::string text = "22 1 0:21 / " + escaped + "/inside rw,nosuid shared:5 - proc proc rw\n" +
                     "23 1 8:1 / " + escaped + "/disk rw - ext4 /dev/sda1 rw\n" + "24 1 0:30 / " +
                     escaped + "/pts rw - devpts devpts rw\n" + "garbage line\n";
  platform::VirtualMounts mounts;
  mounts.Parse(text);
  // The device comes from the third field: 0:21 is proc and 0:30 is devpts, while 8:1 holds ext4
  // and is not virtual.
  EXPECT_TRUE(mounts.IsVirtualDevice(makedev(0, 21)));
  EXPECT_TRUE(mounts.IsVirtualDevice(makedev(0, 30)));
  EXPECT_FALSE(mounts.IsVirtualDevice(makedev(8, 1)));
  struct stat parent;
  ASSERT_EQ(stat((tree / "with space").c_str(), &parent), 0);
  std::vector<std::string> names;
  // The parent is identified by device and inode, not by its path. "pts" is reported although no
  // such directory was made here, and "disk" is left out because its type is ext4.
  mounts.MountPointsIn(parent.st_dev, parent.st_ino, &names);
  EXPECT_EQ(names, (std::vector<std::string>{"inside", "pts"}));
}

TEST_F(DirectorySearchTest, UnreadableDirectoryIsListedButNotEntered) {
  tree.Write("c/locked/secret.txt", "s");
  // With no permission bits the directory can still be seen from its parent, which is why it is
  // listed as an ordinary directory.
  chmod((cRoot + "/locked").c_str(), 0);
  std::vector<Found> found = Search("*.*", AllEntries);
  auto locked =
      std::find_if(found.begin(), found.end(), [](const Found& f) { return f.name == "locked"; });
  ASSERT_NE(locked, found.end());
  EXPECT_EQ(locked->attributes, FA_DIREC);

  // Starts below the root so that the function run without privileges has a ".." to go to.
  ASSERT_TRUE(platform::ChangeDirectory("C:\\sub"));
  // The descriptors were opened before the switch; only the change itself
  // meets the permission bits.
  int result = RunUnprivileged([]() -> int {
    // Each check has a bit of its own, so the one number returned names all that failed. A result
    // of 6, for example, is 2 + 4: both ways of entering "locked" went wrong.
    int failures = 0;
    std::array<char, 256> path{};
    if (!platform::ChangeDirectory("..")) {
      failures |= 1;
    }
    // Expanding the name must succeed and only entering it must fail, so the bit is set if either
    // goes the other way.
    if (!platform::ExpandPath("locked", path) || platform::ChangeDirectory(path.data())) {
      failures |= 2;
    }
    if (platform::ChangeDirectory("locked") || platform::ChangeDirectory("C:\\locked")) {
      failures |= 4;
    }
    // The refused changes above must leave the current directory where the first step put it.
    if (platform::CurrentDirectory() != "C:\\") {
      failures |= 8;
    }
    platform::FindRecord record;
    if (platform::FindFirst("locked\\*.*", AllEntries, record) == 0) {
      failures |= 16;
    }
    // The record of the failed search is used again, and the current directory must still be
    // readable.
    if (platform::FindFirst("*.*", AllEntries, record) != 0) {
      failures |= 32;
    }
    return failures;
  });
  // This value means that the checks did not run, so it has to be sorted out before the result is
  // read as failure bits.
  if (result == CannotDropRights) {
    GTEST_SKIP() << "cannot switch to the unprivileged user";
  }
  EXPECT_EQ(result, 0) << "failure bits";
}

}  // namespace

namespace {

// A helper that hands the scan the first entries of the current directory as
// a listing cut short, with where the rest begins, and no further part: the
// scan must read the rest itself.
class FirstPartOnly final : public platform::ScanHelper {
 public:
  // Reads up to the given number of entries itself and keeps them as a finished listing, along
  // with the position reached.
  FirstPartOnly(const std::string& directory, std::size_t entries)
      : fd_(platform::UniqueFd(open(directory.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC))) {
    platform::DirectoryListing raw(fd_.Get());
    platform::DirectoryListing::Entry entry;
    // The size is tested before Next is called. The other way round, one more entry would be read
    // and lost once the part is full, and the rest would begin one too late.
    while (listing_.entries.size() < entries && raw.Next(&entry)) {
      // The dot entries are neither stored nor counted; the test still expects them at the front
      // of the search.
      if (entry.name == "." || entry.name == "..") {
        continue;
      }
      // The offset is taken before the name is appended. If "f0" comes first it gets offset 0 and
      // length 2, and with the zero byte after it the next name starts at 3.
      listing_.entries.push_back({static_cast<std::uint32_t>(listing_.names.size()),
                                  static_cast<std::uint32_t>(entry.name.size()),
                                  entry.type == DT_DIR ? FA_DIREC : platform::FA_ARCH});
      listing_.names.append(entry.name);
      listing_.names.push_back('\0');
    }
    // The copy is made after the loop, so it carries the position just past the last entry handed
    // over.
    listing_.rest = std::make_unique<platform::DirectoryListing>(raw);
    listing_.restFd = fd_;
  }

  platform::PreparedDirectory TakeDirectory(const platform::ScanCursor&, std::uint64_t) override {
    return {};
  }
  const platform::PreparedListing* TakeListing(std::uint64_t) override {
    // Gives the listing out once; later calls get a null pointer. The pointer refers to a member,
    // so the helper has to outlive the search that uses it.
    return std::exchange(taken_, true) ? nullptr : &listing_;
  }
  // Answers that no further part exists and counts the question, which lets the test see that the
  // scan asked before it read on by itself.
  const platform::PreparedListing* TakeNextPart(std::uint64_t) override {
    ++nextPartsAsked;
    return nullptr;
  }
  void Left(std::uint64_t) override {}
  platform::PreparedAnswer TakeAnswer(const platform::ScanCursor&, std::string_view) override {
    return platform::PreparedAnswer::Unknown;
  }
  void NoteHit() override {}
  bool GiveBack() override { return false; }

  int nextPartsAsked = 0;

 private:
  // Shared with the listing as restFd, since the rest can only be read while the directory is
  // open.
  platform::SharedFd fd_;
  platform::PreparedListing listing_;
  bool taken_ = false;
};

}  // namespace

// A listing handed over in part goes on where the part ends: the scan reads
// the rest of the directory itself, each entry once, in the host's order.
TEST_F(DirectorySearchTest, AListingHandedOverInPartGoesOnWhereThePartEnds) {
  // Of the 300 files the helper hands over 100, which leaves 200 for the scan to read.
  for (int i = 0; i < 300; ++i) {
    tree.Write("c/many/f" + std::to_string(i), "");
  }
  ASSERT_TRUE(platform::ChangeDirectory("C:\\many"));
  const std::vector<std::string> order = ExpectedOrder(cRoot + "/many", {}, true);
  FirstPartOnly helper(cRoot + "/many", 100);
  // The helper is set for this one search and taken out again before the checks. It is a local
  // object, so the pointer must not remain after the test ends.
  platform::SetScanHelper(&helper);
  const std::vector<std::string> found = Names(Search("*.*", AllEntries));
  platform::SetScanHelper(nullptr);
  // Exactly one question is expected: after the null answer the scan must read on itself and not
  // ask again.
  EXPECT_EQ(helper.nextPartsAsked, 1);
  // An entry repeated or lost where the part ends would show up here, because names and order are
  // compared in full.
  EXPECT_EQ(found, order);
  ASSERT_TRUE(platform::ChangeDirectory(".."));
}
