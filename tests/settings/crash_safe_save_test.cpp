// Saving survives a crash: the program killed while it saves leaves
// SEEKPAD.INI as the old file or as the new one, whole, never a mix; and a
// Windows directory the user may not write leaves the old file and shows
// nothing.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "app/control_ids.h"
#include "platform/core/posix/posix_io.h"
#include "tests/support/program_fixture.h"
#include "tests/support/temp_dir.h"
#include "tests/support/test_helpers.h"
#include "tests/support/unprivileged.h"

extern char** environ;

namespace driver = platform::test_driver;

namespace {

// Set in the child that saves: the Windows directory it works on.
constexpr const char* SaverVariable = "SEEKPAD_SAVER_WINDIR";

// The program's temporary files beside SEEKPAD.INI.
std::vector<std::string> Leftovers(const std::string& directory) {
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(directory)) {
    const std::string name = entry.path().filename().string();
    if (name != "SEEKPAD.INI" && name != "WIN.INI") {
      names.push_back(name);
    }
  }
  return names;
}

// What the child does: starts the program on the given Windows directory,
// types a new search text and leaves with "Cancel", which saves.
void RunSaver(const char* windowsDirectory) {
  ProgramFixture program;
  setenv("SEEKPAD_WINDIR", windowsDirectory, 1);
  MainWindow* window = program.Start();
  ASSERT_NE(window, nullptr);
  window->SearchTextEdit->SetText("new");
  driver::Click(*window, CancelButtonId);
  driver::ProcessEvents();
}

// A child process of this test program in the saver's part.
class Saver {
 public:
  explicit Saver(const std::string& windowsDirectory) {
    const std::string self = std::filesystem::read_symlink("/proc/self/exe").string();
    const std::string filter =
        "--gtest_filter=" +
        std::string(::testing::UnitTest::GetInstance()->current_test_info()->test_suite_name()) +
        "." + ::testing::UnitTest::GetInstance()->current_test_info()->name();
    std::vector<std::string> environment;
    for (char** variable = environ; *variable != nullptr; ++variable) {
      environment.emplace_back(*variable);
    }
    environment.push_back(std::string(SaverVariable) + "=" + windowsDirectory);
    std::vector<char*> envp;
    for (std::string& variable : environment) {
      envp.push_back(variable.data());
    }
    envp.push_back(nullptr);
    std::vector<std::string> arguments = {self, filter};
    std::vector<char*> argv;
    for (std::string& argument : arguments) {
      argv.push_back(argument.data());
    }
    argv.push_back(nullptr);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
    if (posix_spawn(&pid_, self.c_str(), &actions, nullptr, argv.data(), envp.data()) != 0) {
      pid_ = -1;
    }
    posix_spawn_file_actions_destroy(&actions);
  }
  ~Saver() { Kill(); }
  Saver(const Saver&) = delete;
  Saver& operator=(const Saver&) = delete;

  bool Started() const { return pid_ > 0; }
  // Kills the child at once, as a crash would end it.
  void Kill() {
    if (pid_ <= 0) {
      return;
    }
    kill(pid_, SIGKILL);
    Wait();
  }
  // Waits for the end; true when it ended by itself with status 0.
  bool Wait() {
    if (pid_ <= 0) {
      return ended_;
    }
    int status = 0;
    const bool waited = platform::WaitForChild(pid_, &status);
    pid_ = -1;
    ended_ = waited && WIFEXITED(status) && WEXITSTATUS(status) == 0;
    return ended_;
  }

 private:
  pid_t pid_ = -1;
  bool ended_ = false;
};

// Waits up to `timeout` for the save to begin: a temporary file created in
// the watched directory, or SEEKPAD.INI itself written to.
bool WaitForSaving(int watch, std::chrono::milliseconds timeout) {
  const auto deadline = std::chrono::steady_clock::now() + timeout;
  alignas(inotify_event) char buffer[4096];
  while (std::chrono::steady_clock::now() < deadline) {
    pollfd ready{watch, POLLIN, 0};
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
        deadline - std::chrono::steady_clock::now());
    if (poll(&ready, 1, static_cast<int>(std::max<long>(left.count(), 0))) <= 0) {
      continue;
    }
    const ssize_t length = read(watch, buffer, sizeof buffer);
    for (ssize_t at = 0; at < length;) {
      const auto* event = reinterpret_cast<const inotify_event*>(buffer + at);
      const std::string name = event->len > 0 ? event->name : "";
      if ((event->mask & IN_CREATE) != 0 && name.rfind(".SEEKPAD.INI.", 0) == 0) {
        return true;
      }
      if ((event->mask & IN_MODIFY) != 0 && name == "SEEKPAD.INI") {
        return true;
      }
      at += static_cast<ssize_t>(sizeof(inotify_event) + event->len);
    }
  }
  return false;
}

}  // namespace

TEST(CrashSafeSave, AKilledSaveLeavesTheOldFileOrTheNewOneWhole) {
  if (const char* directory = std::getenv(SaverVariable)) {
    RunSaver(directory);
    return;
  }
  TempDir world("seekpad-crash");
  const std::string directory = world.MakeDirectory("windows");
  const std::string settings = directory + "/SEEKPAD.INI";
  WriteFile(directory + "/WIN.INI", "[Extensions]\ntxt=xdg-open ^.txt\n");
  // Large enough that writing and syncing it takes a while.
  std::string old = "[Options]\nSearchText=old\n[Foreign]\n";
  while (old.size() < 24u * 1024 * 1024) {
    old += "key" + std::to_string(old.size()) + "=" + std::string(100, 'v') + "\n";
  }
  WriteFile(settings, old);

  // One save to its end gives the new file.
  const auto started = std::chrono::steady_clock::now();
  {
    Saver saver(directory);
    ASSERT_TRUE(saver.Started());
    ASSERT_TRUE(saver.Wait());
  }
  const auto fullRun = std::chrono::steady_clock::now() - started;
  const std::optional<std::string> saved = ReadFile(settings);
  ASSERT_TRUE(saved.has_value());
  ASSERT_NE(*saved, old);
  ASSERT_EQ(ProgramFixture::IniValue(*saved, "Options", "SearchText"), "new");
  const std::string fresh = *saved;

  std::mt19937 random(20240601);
  int killedWhileWriting = 0;
  for (int attempt = 0; attempt < 8; ++attempt) {
    SCOPED_TRACE("attempt " + std::to_string(attempt));
    WriteFile(settings, old);
    for (const std::string& name : Leftovers(directory)) {
      std::filesystem::remove(directory + "/" + name);
    }

    const int watch = inotify_init1(IN_CLOEXEC | IN_NONBLOCK);
    ASSERT_GE(watch, 0);
    ASSERT_GE(inotify_add_watch(watch, directory.c_str(), IN_CREATE | IN_MODIFY), 0);
    Saver saver(directory);
    ASSERT_TRUE(saver.Started());
    if (attempt % 2 == 0) {
      // The moment the save begins, or a little later.
      if (WaitForSaving(watch,
                        std::chrono::duration_cast<std::chrono::milliseconds>(fullRun) * 3) &&
          attempt > 0) {
        std::this_thread::sleep_for(std::chrono::milliseconds(random() % 20));
      }
    } else {
      // Any moment of the run: before, during or after the save.
      std::this_thread::sleep_for(std::chrono::duration_cast<std::chrono::microseconds>(fullRun) *
                                  (random() % 100) / 100);
    }
    saver.Kill();
    close(watch);

    const std::optional<std::string> left = ReadFile(settings);
    ASSERT_TRUE(left.has_value());
    EXPECT_TRUE(*left == old || *left == fresh)
        << "a file of " << left->size() << " bytes, neither the old (" << old.size()
        << ") nor the new (" << fresh.size() << ")";
    if (*left == old && !Leftovers(directory).empty()) {
      ++killedWhileWriting;
    }
  }
  // The kills did land while the new file was being written.
  EXPECT_GT(killedWhileWriting, 0);

  // After a crash the next run starts from what is there and saves as usual.
  WriteFile(settings, old);
  Saver saver(directory);
  ASSERT_TRUE(saver.Wait());
  EXPECT_EQ(ReadFile(settings), fresh);
}

// As root every directory is writable: the test runs itself again as an
// unprivileged user for whom the Windows directory is read-only.
TEST(UnwritableWindowsDirectory, KeepsTheOldFileAndShowsNoError) {
  if (std::getenv("SEEKPAD_UNWRITABLE_CHILD") == nullptr && geteuid() == 0) {
    const std::optional<ChildRun> child =
        RerunAsNobody("UnwritableWindowsDirectory.*", "SEEKPAD_UNWRITABLE_CHILD=1");
    if (!child) {
      GTEST_SKIP() << "cannot run as an unprivileged user (setpriv is missing)";
    }
    EXPECT_TRUE(child->passed) << child->output;
    return;
  }
  struct Row {
    const char* label;
    std::optional<mode_t> fileMode;  // No file when empty.
    bool rewritten;                  // The file itself is writable: rewritten in place.
    std::string more;                // Further lines of the old file.
  };
  // A value the program does not take, far longer than what it saves in its
  // place: the rewritten file is shorter than the old one.
  const std::string junk(400, 'x');
  const std::vector<Row> rows = {
      {"a read-only file", 0444, false, ""},
      {"no file", std::nullopt, false, ""},
      {"a writable file", 0644, true, ""},
      {"a writable file the save shortens", 0644, true, "AfterLaunch=" + junk + "\n"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.label);
    ProgramFixture program;
    program.WriteWinIni("[Extensions]\ntxt=xdg-open ^.txt\n");
    const std::string old = "; the user's own\n[Options]\nSearchText=old\n" + row.more;
    if (row.fileMode) {
      program.WriteSettings(old);
      chmod(program.SettingsPath().c_str(), *row.fileMode);
    }
    struct stat before {};
    stat(program.SettingsPath().c_str(), &before);
    chmod(program.WindowsDirectory().c_str(), 0555);

    MainWindow* window = program.Start();
    ASSERT_NE(window, nullptr);
    driver::AnswerMessageBoxes();
    driver::TakeMessageBoxes();
    EXPECT_EQ(driver::ControlText(*window, SearchTextId), row.fileMode ? "old" : "Target String");
    window->SearchTextEdit->SetText("new");
    driver::Click(*window, CancelButtonId);
    driver::ProcessEvents();
    EXPECT_EQ(program.Main(), nullptr);
    EXPECT_TRUE(driver::TakeMessageBoxes().empty());

    const std::optional<std::string> left = program.ReadSettingsOnDisk();
    EXPECT_EQ(Leftovers(program.WindowsDirectory()), std::vector<std::string>{});
    if (!row.fileMode) {
      EXPECT_FALSE(left.has_value());
    } else if (!row.rewritten) {
      EXPECT_EQ(left, old);
    } else {
      ASSERT_TRUE(left.has_value());
      EXPECT_TRUE(left->starts_with("; the user's own\n[Options]\nSearchText=new\n")) << *left;
      // Nothing of the old file's end is left past the new one's.
      EXPECT_EQ(left->find("xxxxxxxx"), std::string::npos) << *left;
      struct stat after {};
      stat(program.SettingsPath().c_str(), &after);
      EXPECT_EQ(after.st_ino, before.st_ino);
    }
    chmod(program.WindowsDirectory().c_str(), 0755);
  }
}
