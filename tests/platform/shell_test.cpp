// ShellExecute starting real programs: a recorder script writes down the
// arguments and the working directory it was started with.

#include "platform/core/shell.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "platform/core/drives.h"
#include "platform/core/profile.h"
#include "tests/support/directory_watch.h"
#include "tests/support/temp_dir.h"
#include "tests/support/unprivileged.h"

namespace platform {
namespace {

// Launches real child processes against a temporary directory tree that stands in for drive C:,
// and checks what each child was given. SetUp points the environment at that tree and writes a
// WIN.INI whose [Extensions] entries lead mostly to one recorder script. A test then calls Open,
// which returns a code above 32 for a launch, and TakeRecord polls for the record the script
// leaves behind. The environment is shared by the whole process and inherited by the children, so
// TearDown puts the saved variables back and resets the drives and profiles.
constexpr int SW_RESTORE = 9;

// Prints the working directory, the process id and then one argument per line, the order
// TakeRecord reads them in. The output goes to a .tmp name and is renamed when complete, so a
// record that exists is never half written. With SEEKPAD_LINGER set, exec turns the script into
// sleep under the same process id, which keeps the recorded id valid.
constexpr std::string_view RecorderScript =
    "#!/bin/sh\n"
    "{ pwd; echo \"$$\"; for a in \"$@\"; do printf '%s\\n' \"$a\"; done; } > "
    "\"$SEEKPAD_RECORD.tmp\"\n"
    "mv \"$SEEKPAD_RECORD.tmp\" \"$SEEKPAD_RECORD\"\n"
    "if [ -n \"$SEEKPAD_LINGER\" ]; then exec sleep 30; fi\n";

// What the recorder saw.
struct Record {
  std::string workingDirectory;
  pid_t pid = 0;
  std::vector<std::string> arguments;
};

class ShellTest : public testing::Test {
 protected:
  void SetUp() override {
    root_ = temp_.Path();
    Save("HOME", temp_.MakeDirectory("home"));
    Save("SEEKPAD_WINDIR", root_ + "/win");
    Save("SEEKPAD_DRIVES", "C=" + root_);
    Save("SEEKPAD_RECORD", root_ + "/record");
    // The tree's bin directory goes first, so that the bare name recorder-on-path in WIN.INI is
    // found; the old PATH stays behind it for the sleep and mv the script needs.
    Save("PATH", root_ + "/bin:" + (std::getenv("PATH") ? std::getenv("PATH") : "/usr/bin:/bin"));
    unsetenv("SEEKPAD_LINGER");

    recorder_ = MakeExecutable("bin/recorder", RecorderScript);
    MakeExecutable("bin/recorder-on-path", RecorderScript);
    // Written without the chmod of MakeExecutable: a program that exists but may not be started,
    // for the noexec association.
    temp_.Write("bin/not-executable", RecorderScript);
    // The caret stands for the file's path without its extension: "^.rec" becomes
    // .../docs/data.rec, between --first and --last. The app entry has no caret, and the file is
    // then expected after --given. The dos entry names its program by a drive path in capitals,
    // which must still find bin/recorder.
    temp_.Write("win/WIN.INI",
                "[Extensions]\n"
                "txt=" +
                    recorder_ +
                    " ^.txt\n"
                    "rec=" +
                    recorder_ +
                    " --first ^.rec --last\n"
                    "app=" +
                    recorder_ +
                    " --given\n"
                    "path=recorder-on-path ^.path\n"
                    "dos=C:\\BIN\\RECORDER ^.dos\n"
                    "gone=/nonexistent/program ^.gone\n"
                    "noexec=" +
                    root_ +
                    "/bin/not-executable ^.noexec\n"
                    "blank=\n");
    // Comes after the variables and WIN.INI are in place, so that drives and profiles are looked
    // up under the new settings.
    ResetDrives();
    ResetProfiles();
  }

  void TearDown() override {
    // Cleared here as well as in the test that sets it, since a failed assertion may leave a test
    // early.
    SetShellExecuteOverride({});
    for (const auto& [name, value] : saved_) {
      if (value) {
        setenv(name.c_str(), value->c_str(), 1);
      } else {
        unsetenv(name.c_str());
      }
    }
    unsetenv("SEEKPAD_LINGER");
    ResetDrives();
    ResetProfiles();
  }

  // Call it once per name: TearDown restores in the order saved, so a second entry for a name
  // would put back the test's value instead of the original.
  void Save(const char* name, const std::string& value) {
    const char* old = std::getenv(name);
    // Copied before setenv, which may invalidate the pointer getenv gave. An unset variable is
    // kept as nullopt, apart from an empty one, so that TearDown unsets it again.
    saved_.emplace_back(name, old ? std::optional<std::string>(old) : std::nullopt);
    setenv(name, value.c_str(), 1);
  }

  std::string MakeExecutable(std::string_view relative, std::string_view contents) {
    std::string path = temp_.Write(relative, contents);
    chmod(path.c_str(), 0755);
    return path;
  }

  // The recorder's notes, waited for: the launch does not wait for it.
  std::optional<Record> TakeRecord() {
    std::string path = root_ + "/record";
    // Waits up to 200 times 50 ms, about 10 seconds; after that the open below fails and the
    // caller gets nullopt.
    for (int i = 0; i < 200 && !std::filesystem::exists(path); ++i)
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    std::ifstream in(path);
    if (!in) return std::nullopt;
    Record record;
    std::string line;
    std::getline(in, record.workingDirectory);
    std::getline(in, line);
    record.pid = std::atoi(line.c_str());
    while (std::getline(in, line)) record.arguments.push_back(line);
    in.close();
    // Without this, the next launch in a loop would be answered with the record of the one before.
    std::filesystem::remove(path);
    return record;
  }

  static int Open(std::string_view file, std::string_view directory = "C:\\") {
    return ShellExecute(nullptr, std::nullopt, file, std::nullopt, directory, SW_RESTORE);
  }

  TempDir temp_;
  std::string root_;
  std::string recorder_;
  std::vector<std::pair<std::string, std::optional<std::string>>> saved_;
};

TEST_F(ShellTest, OpensAFileWithTheProgramOfItsExtension) {
  std::string docs = temp_.MakeDirectory("docs");
  for (const char* name :
       {"note.txt", "Mixed.TXT", "data.rec", "plain.app", "found.path", "drive.dos"})
    temp_.Write(std::string("docs/") + name, "x");
  struct Case {
    const char* file;
    std::vector<std::string> arguments;
  };
  // The second case asks for mixed.txt in the wrong case and expects Mixed.TXT, the name on disk,
  // even though the association spells the extension in lower case.
  const Case cases[] = {
      {"C:\\docs\\note.txt", {docs + "/note.txt"}},
      {"c:\\DOCS\\mixed.txt", {docs + "/Mixed.TXT"}},
      {"C:\\docs\\data.rec", {"--first", docs + "/data.rec", "--last"}},
      {"C:\\docs\\plain.app", {"--given", docs + "/plain.app"}},
      {"C:\\docs\\found.path", {docs + "/found.path"}},
      {"C:\\docs\\drive.dos", {docs + "/drive.dos"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file);
    EXPECT_GT(Open(c.file), 32);
    std::optional<Record> record = TakeRecord();
    ASSERT_TRUE(record);
    EXPECT_EQ(record->arguments, c.arguments);
    EXPECT_EQ(record->workingDirectory, root_);
  }
}

TEST_F(ShellTest, TheLaunchDirectoryBecomesTheWorkingDirectory) {
  std::string docs = temp_.MakeDirectory("docs");
  temp_.Write("docs/note.txt", "x");
  struct Case {
    const char* directory;
    std::string expected;
  };
  const Case cases[] = {
      {"C:\\", root_},
      {"c:\\DOCS", docs},
      {"Q:\\", root_ + "/home"},  // an unmapped drive: the home directory
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.directory);
    EXPECT_GT(Open("C:\\docs\\note.txt", c.directory), 32);
    std::optional<Record> record = TakeRecord();
    ASSERT_TRUE(record);
    EXPECT_EQ(record->workingDirectory, c.expected);
  }
}

TEST_F(ShellTest, NoShellEverReadsAFileName) {
  std::string docs = temp_.MakeDirectory("docs");
  // Each name ends in .txt and so goes through the association. A shell would run the touch or
  // split the name at its spaces; here it must arrive as one argument.
  const std::string names[] = {"$(touch PWNED);x.txt", "a b'c\".txt", "`touch PWNED` && x.txt",
                               "x;touch PWNED|.txt"};
  for (const std::string& name : names) {
    SCOPED_TRACE(name);
    temp_.Write("docs/" + name, "x");
    EXPECT_GT(Open("C:\\docs\\" + name), 32);
    std::optional<Record> record = TakeRecord();
    ASSERT_TRUE(record);
    EXPECT_EQ(record->arguments, std::vector<std::string>{docs + "/" + name});
  }
  // Started as a program itself, the name is no command line either.
  std::string program = MakeExecutable("docs/$(touch PWNED);run", RecorderScript);
  EXPECT_GT(Open("C:\\docs\\$(touch PWNED);run"), 32);
  std::optional<Record> record = TakeRecord();
  ASSERT_TRUE(record);
  EXPECT_TRUE(record->arguments.empty());
  // A stray touch would create its file in the working directory, somewhere under the root. Only a
  // whole name equal to PWNED counts, so the test's own files do not match.
  for (const auto& entry : std::filesystem::recursive_directory_iterator(root_))
    EXPECT_NE(entry.path().filename(), "PWNED") << entry.path();
}

TEST_F(ShellTest, AnExecutableWithoutAssociationRunsWithItsParameters) {
  MakeExecutable("tools/report", RecorderScript);
  EXPECT_GT(ShellExecute(nullptr, "open", "C:\\tools\\report", "one  two", "C:\\tools", SW_RESTORE),
            32);
  std::optional<Record> record = TakeRecord();
  ASSERT_TRUE(record);
  // The run of two spaces separates the parameters once and yields no empty argument between them.
  EXPECT_EQ(record->arguments, (std::vector<std::string>{"one", "two"}));
  EXPECT_EQ(record->workingDirectory, root_ + "/tools");
}

TEST_F(ShellTest, FailuresGiveTheShellsCodes) {
  temp_.Write("docs/unknown.xyz", "x");
  temp_.Write("docs/noextension", "x");
  // Carries an extension that has an association, yet a directory must give 31 rather than start
  // the recorder.
  temp_.MakeDirectory("docs/folder.txt");
  temp_.Write("docs/a.gone", "x");
  temp_.Write("docs/a.noexec", "x");
  temp_.Write("docs/a.blank", "x");
  // It has the execute bit but no #! line, so the system itself refuses to run it.
  MakeExecutable("docs/no-interpreter", "echo this is not a program\n");
  struct Case {
    const char* label;
    const char* file;
    int expected;
  };
  const Case cases[] = {
      {"missing file", "C:\\docs\\missing.txt", 2},
      {"missing directory", "C:\\nowhere\\note.txt", 3},
      {"unmapped drive", "Q:\\note.txt", 3},
      {"unknown extension", "C:\\docs\\unknown.xyz", 31},
      {"no extension, not executable", "C:\\docs\\noextension", 31},
      {"an empty association", "C:\\docs\\a.blank", 31},
      {"a directory", "C:\\docs\\folder.txt", 31},
      {"associated program missing", "C:\\docs\\a.gone", 2},
      {"associated program not executable", "C:\\docs\\a.noexec", 5},
      {"executable the system cannot run", "C:\\docs\\no-interpreter", 11},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    EXPECT_EQ(Open(c.file), c.expected);
  }
  EXPECT_EQ(
      ShellExecute(nullptr, "print", "C:\\docs\\unknown.xyz", std::nullopt, "C:\\", SW_RESTORE),
      31);
  // A program started in spite of the error would record itself.
  DirectoryWatch watch(root_);
  // The cases above never take a record, so one left by an earlier launch still shows here.
  EXPECT_FALSE(watch.WaitUntil([&] { return std::filesystem::exists(root_ + "/record"); },
                               StrayProgramTime));
}

TEST_F(ShellTest, AFileTheUserMayNotReadIsAccessDenied) {
  // The root and docs are opened to everyone, so that the file's own mode 0600 is what denies
  // access.
  ASSERT_EQ(chmod(root_.c_str(), 0755), 0);
  std::string secret = temp_.Write("docs/secret.txt", "x");
  ASSERT_EQ(chmod(secret.c_str(), 0600), 0);
  ASSERT_EQ(chmod((root_ + "/docs").c_str(), 0755), 0);
  int result = RunUnprivileged([] {
    ResetDrives();
    // The outcome comes back as a number: 0 when the code was 5, otherwise 1, with
    // CannotDropRights kept apart as a reason to skip.
    return Open("C:\\docs\\secret.txt") == 5 ? 0 : 1;
  });
  if (result == CannotDropRights) GTEST_SKIP() << "cannot run as an unprivileged user here";
  EXPECT_EQ(result, 0);
}

TEST_F(ShellTest, TheProgramIsDetachedAndNeverWaitedFor) {
  temp_.Write("docs/note.txt", "x");
  setenv("SEEKPAD_LINGER", "1", 1);
  auto started = std::chrono::steady_clock::now();
  EXPECT_GT(Open("C:\\docs\\note.txt"), 32);
  // Taken before TakeRecord, whose polling would otherwise count as launch time.
  auto elapsed = std::chrono::steady_clock::now() - started;
  std::optional<Record> record = TakeRecord();
  ASSERT_TRUE(record);
  ASSERT_GT(record->pid, 0);
  // The program sleeps for 30 seconds; the launch came back long before.
  EXPECT_LT(elapsed, std::chrono::seconds(10));
  // Signal 0 delivers nothing and only tells whether the process exists; the differing session id
  // below shows the detachment.
  EXPECT_EQ(kill(record->pid, 0), 0);
  EXPECT_NE(getsid(record->pid), getsid(0));
  // Nothing is left for the launcher to reap: it has no children at all.
  EXPECT_EQ(waitpid(-1, nullptr, WNOHANG), -1);
  EXPECT_EQ(errno, ECHILD);
  // Ends the sleeper now instead of leaving it behind for the rest of its 30 seconds.
  kill(record->pid, SIGKILL);
}

TEST_F(ShellTest, TheOverrideGivesCodesThisHostCannotProduce) {
  std::string seen;
  SetShellExecuteOverride([&seen](std::string_view file) {
    seen = file;
    return 16;
  });
  EXPECT_EQ(Open("C:\\anything.txt"), 16);
  EXPECT_EQ(seen, "C:\\anything.txt");
  // The override holds a reference to the local variable seen, so it must go before the test
  // returns. The same missing file then gives the ordinary code 2.
  SetShellExecuteOverride({});
  EXPECT_EQ(Open("C:\\anything.txt"), 2);
}

}  // namespace
}  // namespace platform
