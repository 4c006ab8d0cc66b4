// ShellExecute starting real programs: a recorder script writes down the
// arguments and the working directory it was started with.

#include "platform/core/shell/shell.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <linux/filter.h>
#include <linux/seccomp.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstddef>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "platform/core/disk/drives.h"
#include "platform/core/profile/profile.h"
#include "tests/support/directory_watch.h"
#include "tests/support/scoped_environment.h"
#include "tests/support/temp_dir.h"
#include "tests/support/unprivileged.h"

namespace platform {
namespace {

// The Win32 value of the show command. The launches here only pass it along, and no expectation
// depends on it.
constexpr int SW_RESTORE = 9;

// Writes the working directory, the process id and then one argument per line. The notes go to a
// .tmp file that mv renames, so whoever polls for the final name never reads a half-written
// record. With SEEKPAD_LINGER set, exec turns the shell into sleep under the same process id, so
// the recorded id still names the running program.
constexpr std::string_view RecorderScript =
    "#!/bin/sh\n"
    "{ pwd; echo \"$$\"; for a in \"$@\"; do printf '%s\\n' \"$a\"; done; } > "
    "\"$SEEKPAD_RECORD.tmp\"\n"
    "mv \"$SEEKPAD_RECORD.tmp\" \"$SEEKPAD_RECORD\"\n"
    "if [ -n \"$SEEKPAD_LINGER\" ]; then exec sleep 30; fi\n";

// What the recorder saw.
struct Record {
  std::string workingDirectory;
  // Stays 0 when the line holds no number, because atoi returns 0 for it.
  pid_t pid = 0;
  // One entry per line of the record, so an argument containing a newline would arrive as two
  // entries. A program started without arguments leaves this empty.
  std::vector<std::string> arguments;
};

// Each test runs against a temporary directory that serves as drive C:, with its own WIN.INI, home
// directory and PATH. A test launches through Open or ShellExecute, then collects what the started
// program noted with TakeRecord. One record file serves all launches of a test, so a successful
// launch has to be followed by its TakeRecord before the next one begins.
class ShellTest : public testing::Test {
 protected:
  void SetUp() override {
    root_ = temp_.Path();
    environment_.Set("HOME", temp_.MakeDirectory("home"));
    environment_.Set("SEEKPAD_WINDIR", root_ + "/win");
    // Maps C: to the temporary directory, so C:\docs\note.txt is root_/docs/note.txt on the host.
    environment_.Set("SEEKPAD_DRIVES", "C=" + root_);
    environment_.Set("SEEKPAD_RECORD", root_ + "/record");
    // The test's bin directory comes first, so recorder-on-path is found there. The rest of the
    // path stays because the scripts themselves need mv and sleep.
    environment_.Set(
        "PATH", root_ + "/bin:" + (std::getenv("PATH") ? std::getenv("PATH") : "/usr/bin:/bin"));
    environment_.Set("SEEKPAD_LINGER", std::nullopt);

    recorder_ = MakeExecutable("bin/recorder", RecorderScript);
    MakeExecutable("bin/recorder-on-path", RecorderScript);
    // Has the recorder's contents but is not made executable. It serves twice: as a program that
    // may not be run, and as a plain file used like a directory in the notdir association.
    temp_.Write("bin/not-executable", RecorderScript);
    // One association per way of writing a command. A caret form such as ^.txt marks where the
    // file's path goes, and in the app entry, which has none, the path is expected at the end. The
    // whole and single entries quote the entire command line, which must still come apart into
    // program and arguments. The dos entry names the program by a drive path in capitals although
    // the file on disk is bin/recorder.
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
                    "notdir=" +
                    root_ +
                    "/bin/not-executable/program ^.notdir\n"
                    "blank=\n"
                    "whole=\"" +
                    recorder_ +
                    " --whole ^.whole\"\n"
                    "single='" +
                    recorder_ + " --single ^.single'\n");
    // The resets come last, once the environment and WIN.INI they depend on are in place.
    ResetDrives();
    ResetProfiles();
  }

  void TearDown() override {
    SetShellExecuteOverride({});
    // The environment goes back before the two resets, so that nothing set up afterwards starts
    // from this test's drives or WIN.INI.
    environment_.Restore();
    ResetDrives();
    ResetProfiles();
  }

  std::string MakeExecutable(std::string_view relative, std::string_view contents) {
    std::string path = temp_.Write(relative, contents);
    chmod(path.c_str(), 0755);
    return path;
  }

  // The recorder's notes, waited for: the launch does not wait for it.
  static std::optional<Record> TakeRecord() {
    // Read at each call and not taken from root_, so a test that points SEEKPAD_RECORD elsewhere
    // is followed there.
    const std::string path = std::getenv("SEEKPAD_RECORD");
    // Polls 200 times at 50 ms, which gives a program about ten seconds to report. After that the
    // open below fails and the caller gets nullopt.
    for (int i = 0; i < 200 && !std::filesystem::exists(path); ++i) {
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    std::ifstream in(path);
    if (!in) {
      return std::nullopt;
    }
    Record record;
    std::string line;
    std::getline(in, record.workingDirectory);
    std::getline(in, line);
    record.pid = std::atoi(line.c_str());
    while (std::getline(in, line)) {
      record.arguments.push_back(line);
    }
    in.close();
    // Without the removal the next call would find this record at once and report the previous
    // launch as the new one.
    std::filesystem::remove(path);
    return record;
  }

  // Opens a file with no operation and no parameters. A result above 32 means that the program was
  // started; 32 and below are error codes.
  static int Open(std::string_view file, std::string_view directory = "C:\\") {
    return ShellExecute(nullptr, std::nullopt, file, std::nullopt, directory, SW_RESTORE);
  }

  TempDir temp_;
  std::string root_;
  std::string recorder_;
  ScopedEnvironment environment_;
};

// Checks the program's view of each association. The second case asks for c:\DOCS\mixed.txt and
// expects docs/Mixed.TXT: the path is matched without regard to case, the program receives the
// spelling on disk, and the extension TXT still selects the txt entry.
TEST_F(ShellTest, OpensAFileWithTheProgramOfItsExtension) {
  std::string docs = temp_.MakeDirectory("docs");
  for (const char* name : {"note.txt", "Mixed.TXT", "data.rec", "plain.app", "found.path",
                           "drive.dos", "all.whole", "all.single"}) {
    temp_.Write(std::string("docs/") + name, "x");
  }
  struct Case {
    const char* file;
    std::vector<std::string> arguments;
  };
  const Case cases[] = {
      {"C:\\docs\\note.txt", {docs + "/note.txt"}},
      {"c:\\DOCS\\mixed.txt", {docs + "/Mixed.TXT"}},
      {"C:\\docs\\data.rec", {"--first", docs + "/data.rec", "--last"}},
      {"C:\\docs\\plain.app", {"--given", docs + "/plain.app"}},
      {"C:\\docs\\found.path", {docs + "/found.path"}},
      {"C:\\docs\\drive.dos", {docs + "/drive.dos"}},
      {"C:\\docs\\all.whole", {"--whole", docs + "/all.whole"}},
      {"C:\\docs\\all.single", {"--single", docs + "/all.single"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file);
    EXPECT_GT(Open(c.file), 32);
    std::optional<Record> record = TakeRecord();
    // An ASSERT, because the lines below dereference the record.
    ASSERT_TRUE(record);
    EXPECT_EQ(record->arguments, c.arguments);
    EXPECT_EQ(record->workingDirectory, root_);
  }
}

// The file stays the same in each case and only the launch directory changes, so the working
// directory can't be derived from the file's own location.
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

// The names carry command substitutions, quotes, blanks, semicolons and pipes. Were one of them
// pasted into a shell command line, it would be split into several words or would run touch and
// leave a file named PWNED.
TEST_F(ShellTest, NoShellEverReadsAFileName) {
  std::string docs = temp_.MakeDirectory("docs");
  const std::string names[] = {"$(touch PWNED);x.txt", "a b'c\".txt", "`touch PWNED` && x.txt",
                               "x;touch PWNED|.txt"};
  for (const std::string& name : names) {
    SCOPED_TRACE(name);
    temp_.Write("docs/" + name, "x");
    EXPECT_GT(Open("C:\\docs\\" + name), 32);
    std::optional<Record> record = TakeRecord();
    ASSERT_TRUE(record);
    // Exactly one argument is expected, blanks and quotes included.
    EXPECT_EQ(record->arguments, std::vector<std::string>{docs + "/" + name});
  }
  // Started as a program itself, the name is no command line either.
  std::string program = MakeExecutable("docs/$(touch PWNED);run", RecorderScript);
  // This name has no extension, so no association applies and the file itself is run.
  EXPECT_GT(Open("C:\\docs\\$(touch PWNED);run"), 32);
  std::optional<Record> record = TakeRecord();
  ASSERT_TRUE(record);
  EXPECT_TRUE(record->arguments.empty());
  // The launches work in C:\, so a stray touch would drop its file below root_. Whole file names
  // are compared, so the test's own files that merely contain PWNED don't count.
  for (const auto& entry : std::filesystem::recursive_directory_iterator(root_)) {
    EXPECT_NE(entry.path().filename(), "PWNED") << entry.path();
  }
}

// The parameters string is split at blanks, and the double blank in "one  two" produces no empty
// argument between the two words.
TEST_F(ShellTest, AnExecutableWithoutAssociationRunsWithItsParameters) {
  MakeExecutable("tools/report", RecorderScript);
  EXPECT_GT(ShellExecute(nullptr, "open", "C:\\tools\\report", "one  two", "C:\\tools", SW_RESTORE),
            32);
  std::optional<Record> record = TakeRecord();
  ASSERT_TRUE(record);
  EXPECT_EQ(record->arguments, (std::vector<std::string>{"one", "two"}));
  EXPECT_EQ(record->workingDirectory, root_ + "/tools");
}

// The codes are those of the Windows call: 2 for a file not found, 3 for a path not found, 5 for
// access denied, 11 for a program that can't be run and 31 for no association.
TEST_F(ShellTest, FailuresGiveTheShellsCodes) {
  temp_.Write("docs/unknown.xyz", "x");
  temp_.Write("docs/noextension", "x");
  // A directory whose name ends in an associated extension, to show that the txt entry is not
  // applied to it.
  temp_.MakeDirectory("docs/folder.txt");
  temp_.Write("docs/a.gone", "x");
  temp_.Write("docs/a.noexec", "x");
  temp_.Write("docs/a.notdir", "x");
  temp_.Write("docs/a.blank", "x");
  // Executable but without a #! line, so the kernel refuses it. An execvp-style fallback would
  // hand it to /bin/sh and run it, and the expected 11 rules that out.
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
      {"associated program below a file", "C:\\docs\\a.notdir", 3},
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
  EXPECT_FALSE(watch.WaitUntil([&] { return std::filesystem::exists(root_ + "/record"); },
                               StrayProgramTime));
}

// The directories are opened to everyone, so only the file's own mode 0600 can cause the refusal.
// The launch needs a user without rights because root passes such permission checks whatever the
// mode.
TEST_F(ShellTest, AFileTheUserMayNotReadIsAccessDenied) {
  ASSERT_EQ(chmod(root_.c_str(), 0755), 0);
  std::string secret = temp_.Write("docs/secret.txt", "x");
  ASSERT_EQ(chmod(secret.c_str(), 0600), 0);
  ASSERT_EQ(chmod((root_ + "/docs").c_str(), 0755), 0);
  // The outcome travels back as a number: 0 when the launch gave code 5, 1 for any other code.
  // CannotDropRights is kept apart from both and skips the test.
  int result = RunUnprivileged([] {
    ResetDrives();
    return Open("C:\\docs\\secret.txt") == 5 ? 0 : 1;
  });
  if (result == CannotDropRights) {
    GTEST_SKIP() << "cannot run as an unprivileged user here";
  }
  EXPECT_EQ(result, 0);
}

TEST_F(ShellTest, TheProgramIsDetachedAndNeverWaitedFor) {
  temp_.Write("docs/note.txt", "x");
  // Makes the recorder stay alive as sleep after it has written its record, so TakeRecord still
  // returns early.
  setenv("SEEKPAD_LINGER", "1", 1);
  auto started = std::chrono::steady_clock::now();
  EXPECT_GT(Open("C:\\docs\\note.txt"), 32);
  auto elapsed = std::chrono::steady_clock::now() - started;
  std::optional<Record> record = TakeRecord();
  ASSERT_TRUE(record);
  // Must hold before the kill calls below: a process id of 0 would signal the test's own process
  // group.
  ASSERT_GT(record->pid, 0);
  // The program sleeps for 30 seconds; the launch came back long before.
  EXPECT_LT(elapsed, std::chrono::seconds(10));
  // Signal 0 delivers nothing and only asks whether the process exists.
  EXPECT_EQ(kill(record->pid, 0), 0);
  // A different session shows that the program was detached from the launcher's.
  EXPECT_NE(getsid(record->pid), getsid(0));
  // Nothing is left for the launcher to reap: it has no children at all.
  EXPECT_EQ(waitpid(-1, nullptr, WNOHANG), -1);
  EXPECT_EQ(errno, ECHILD);
  // Ends the sleeping program now instead of leaving it behind for the rest of its 30 seconds.
  kill(record->pid, SIGKILL);
}

// While an override is set, its return value is the result and it sees the file name just as the
// caller wrote it, drive letter and backslash included. Once it is removed, the same missing file
// gives the ordinary code 2.
TEST_F(ShellTest, TheOverrideGivesCodesThisHostCannotProduce) {
  std::string seen;
  SetShellExecuteOverride([&seen](std::string_view file) {
    seen = file;
    return 16;
  });
  EXPECT_EQ(Open("C:\\anything.txt"), 16);
  EXPECT_EQ(seen, "C:\\anything.txt");
  SetShellExecuteOverride({});
  EXPECT_EQ(Open("C:\\anything.txt"), 2);
}

// What an unprivileged user launches: a program found through a relative
// PATH entry, associations with quoted words, files below directories that
// may be passed through but not listed, or not passed at all.
TEST_F(ShellTest, WhatTheUserLaunchesIsWhatWasFound) {
  ASSERT_EQ(chmod(root_.c_str(), 0755), 0);
  const std::string out = temp_.MakeDirectory("out");
  // Writable by everyone, since the unprivileged program creates and renames its record here and
  // TakeRecord removes it.
  ASSERT_EQ(chmod(out.c_str(), 0777), 0);
  // The launcher's own working directory holds the program a relative PATH
  // entry names; the launch directory C:\ holds another of the same name.
  const std::string launcher = temp_.MakeDirectory("launcher");
  MakeExecutable("launcher/relbin/myprog", RecorderScript);
  // The decoy writes WRONG as its working directory, so a row that launches it fails the
  // comparison instead of going unnoticed.
  MakeExecutable("relbin/myprog",
                 "#!/bin/sh\n{ echo WRONG; echo 0; } > \"$SEEKPAD_RECORD.tmp\"\n"
                 "mv \"$SEEKPAD_RECORD.tmp\" \"$SEEKPAD_RECORD\"\n");
  const std::string spaced = MakeExecutable("my tools/rec", RecorderScript);
  // A program named by a relative path, found from the launcher's working
  // directory; the launch directory holds another of the same name.
  MakeExecutable("launcher/tools/rec", RecorderScript);
  MakeExecutable("docs/tools/rec",
                 "#!/bin/sh\n{ echo WRONG; echo 0; } > \"$SEEKPAD_RECORD.tmp\"\n"
                 "mv \"$SEEKPAD_RECORD.tmp\" \"$SEEKPAD_RECORD\"\n");
  // Replaces the WIN.INI from SetUp. The blank in "my tools/rec" makes the quotes around the
  // program necessary, and the two blanks inside "two  words" must survive as part of one
  // argument.
  temp_.Write("win/WIN.INI",
              "[Extensions]\n"
              "rel=myprog ^.rel\n"
              "relpath=tools/rec ^.relpath\n"
              "qa=" +
                  recorder_ +
                  " \"^.qa\"\n"
                  "qb=\"" +
                  spaced +
                  "\" \"^.qb\"\n"
                  "qc=\"" +
                  spaced +
                  "\" --flag \"two  words\" ^.qc\n"
                  "qd=\"" +
                  spaced +
                  "\" ^.qd\n"
                  "txt=" +
                  recorder_ + " ^.txt\n");
  const std::string docs = temp_.MakeDirectory("docs");
  for (const char* name : {"a.rel", "a.relpath", "a.qa", "a.qb", "a.qc", "a.qd"}) {
    temp_.Write(std::string("docs/") + name, "x");
  }
  const std::string inner = temp_.MakeDirectory("xonly/inner");
  temp_.Write("xonly/inner/note.txt", "x");
  // 0711 lets other users pass through the directory but not list it. A lookup that reads every
  // directory on the way would fail here, though the file can be opened by its exact name.
  ASSERT_EQ(chmod((root_ + "/xonly").c_str(), 0711), 0);
  temp_.Write("private/note.txt", "x");
  temp_.Write("private/sub/note.txt", "x");
  // 0700 denies other users both listing and passage, so files below it must give 5 even though
  // they exist.
  ASSERT_EQ(chmod((root_ + "/private").c_str(), 0700), 0);

  struct Row {
    const char* label;
    std::string file;
    std::string directory;
    int code;  // 33: started.
    std::vector<std::string> arguments;
    std::string workingDirectory;
  };
  const std::vector<Row> rows = {
      {"a relative PATH entry", "C:\\docs\\a.rel", "C:\\", 33, {docs + "/a.rel"}, root_},
      {"a relative program path, launched elsewhere",
       "C:\\docs\\a.relpath",
       "C:\\docs",
       33,
       {docs + "/a.relpath"},
       docs},
      {"a quoted file word", "C:\\docs\\a.qa", "C:\\", 33, {docs + "/a.qa"}, root_},
      {"a quoted program with a blank", "C:\\docs\\a.qb", "C:\\", 33, {docs + "/a.qb"}, root_},
      {"quoted words among plain ones",
       "C:\\docs\\a.qc",
       "C:\\",
       33,
       {"--flag", "two  words", docs + "/a.qc"},
       root_},
      {"a quoted program, the file unquoted",
       "C:\\docs\\a.qd",
       "C:\\",
       33,
       {docs + "/a.qd"},
       root_},
      {"a file below a directory that cannot be listed",
       "C:\\xonly\\inner\\note.txt",
       "C:\\xonly\\inner",
       33,
       {inner + "/note.txt"},
       inner},
      {"a file in a directory that cannot be passed", "C:\\private\\note.txt", "C:\\", 5, {}, ""},
      {"a file below a directory that cannot be passed",
       "C:\\private\\sub\\note.txt",
       "C:\\",
       5,
       {},
       ""},
  };
  const int failures = RunUnprivileged([&] {
    setenv("SEEKPAD_RECORD", (out + "/record").c_str(), 1);
    setenv("PATH", ("relbin:" + root_ + "/bin:/usr/bin:/bin").c_str(), 1);
    // The relative entries relbin and tools/rec only lead to the right programs from this
    // directory.
    if (chdir(launcher.c_str()) != 0) {
      return 100;
    }
    ResetDrives();
    ResetProfiles();
    int failed = 0;
    for (const Row& row : rows) {
      const int code = Open(row.file, row.directory);
      std::optional<Record> record;
      if (code > 32) {
        record = TakeRecord();
      }
      // A row holds when both codes fall on the same side of 32. Failures must also match exactly,
      // while any success code will do: for an expected 33, a result of 42 passes if the record
      // matches, but for an expected 5, a result of 3 fails.
      const bool held = (code > 32) == (row.code > 32) && (code > 32 || code == row.code) &&
                        (code <= 32 || (record && record->arguments == row.arguments &&
                                        record->workingDirectory == row.workingDirectory));
      if (!held) {
        ++failed;
        std::fprintf(stderr, "%s: code %d, working directory %s, arguments", row.label, code,
                     record ? record->workingDirectory.c_str() : "-");
        if (record) {
          for (const std::string& argument : record->arguments) {
            std::fprintf(stderr, " [%s]", argument.c_str());
          }
        }
        std::fprintf(stderr, "\n");
      }
    }
    return failed;
  });
  if (failures == CannotDropRights) {
    GTEST_SKIP() << "cannot run as an unprivileged user here";
  }
  EXPECT_EQ(failures, 0) << "rows that failed are named on stderr";
}

// A kernel without close_range (before 5.11 for its close-on-exec form) is
// stood in for by a filter that makes the call fail: the launched program
// still inherits none of the launcher's descriptors.
TEST_F(ShellTest, TheProgramInheritsNoDescriptorWithOrWithoutCloseRange) {
  // Notes each descriptor in SEEKPAD_PROBE_FDS as inherited or closed, judged by its entry in
  // /proc/self/fd. The list is written as one line, so it arrives in the record as a single
  // argument with a leading blank.
  MakeExecutable("bin/probe",
                 "#!/bin/sh\n"
                 "for fd in $SEEKPAD_PROBE_FDS; do\n"
                 "  if [ -e /proc/self/fd/$fd ]; then s=inherited; else s=closed; fi\n"
                 "  r=\"$r $fd:$s\"\n"
                 "done\n"
                 "{ pwd; echo \"$$\"; echo \"$r\"; } > \"$SEEKPAD_RECORD.tmp\"\n"
                 "mv \"$SEEKPAD_RECORD.tmp\" \"$SEEKPAD_RECORD\"\n");
  temp_.Write("win/WIN.INI", "[Extensions]\nprobe=" + root_ + "/bin/probe ^.probe\n");
  temp_.Write("docs/a.probe", "x");
  for (bool closeRangeMissing : {false, true}) {
    SCOPED_TRACE(closeRangeMissing ? "close_range missing" : "close_range present");
    // Each round runs in a child, because a system call filter can't be taken off a process again
    // and the extra descriptors would stay open as well. The child leaves through _exit with a
    // code of its own for each failed step, so it never returns into the test framework.
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      // Descriptors without close-on-exec, as a library might leave them:
      // the first one above the standard three, and one far above.
      const int opened = open("/dev/null", O_RDONLY);
      // dup2 gives copies without close-on-exec. If open already returned 3, the first call
      // changes nothing and descriptor 3 is inheritable all the same.
      if (dup2(opened, 3) != 3 || dup2(opened, 200) != 200) {
        _exit(90);
      }
      setenv("SEEKPAD_PROBE_FDS", "3 200", 1);
      if (closeRangeMissing) {
        // Loads the system call number and compares it with close_range. A match goes on to the
        // next statement, which returns ENOSYS; anything else skips one statement and is allowed.
        sock_filter filter[] = {
            BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(seccomp_data, nr)),
            BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, SYS_close_range, 0, 1),
            BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ERRNO | ENOSYS),
            BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ALLOW),
        };
        sock_fprog program{static_cast<unsigned short>(std::size(filter)), filter};
        // The kernel accepts a filter from an unprivileged process only after no-new-privileges is
        // set, so the order matters. The filter then passes on to the processes the launch
        // creates.
        if (prctl(PR_SET_NO_NEW_PRIVS, 1, 0, 0, 0) != 0 ||
            prctl(PR_SET_SECCOMP, SECCOMP_MODE_FILTER, &program) != 0) {
          _exit(CannotDropRights);
        }
        // Confirms that the filter works before anything is concluded from it. The range 300 to
        // 300 leaves the probed descriptors 3 and 200 alone even if the call went through.
        if (syscall(SYS_close_range, 300, 300, 0) == 0 || errno != ENOSYS) {
          _exit(91);
        }
      }
      // WIN.INI was rewritten after SetUp, so the profiles are reset before the launch looks up
      // the probe entry.
      ResetProfiles();
      if (Open("C:\\docs\\a.probe") <= 32) {
        _exit(92);
      }
      std::optional<Record> record = TakeRecord();
      if (!record) {
        _exit(93);
      }
      _exit(record->arguments == std::vector<std::string>{" 3:closed 200:closed"} ? 0 : 94);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    if (WEXITSTATUS(status) == CannotDropRights) {
      GTEST_SKIP() << "no system call filter here";
    }
    EXPECT_EQ(WEXITSTATUS(status), 0) << "94: the program inherited a descriptor";
  }
}

}  // namespace
}  // namespace platform
