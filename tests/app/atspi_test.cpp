// The real program through the desktop's accessibility bus (AT-SPI), as a
// screen reader's user meets it: on an X server and a session bus of the
// test's own, tests/app/atspi_reader.py chooses "File contents" with its
// Toggle action, presses "Find", reads the results window's entries and
// presses "Cancel". The entries must come in the order of discovery, and the
// settings must say the search ran by contents.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "tests/support/child_process.h"
#include "tests/support/program_fixture.h"
#include "tests/support/search_session.h"
#include "tests/support/temp_dir.h"
#include "tests/support/test_helpers.h"
#include "tests/support/xvfb.h"

namespace {

using Clock = std::chrono::steady_clock;

// A program started with exactly the given environment, in a process group of
// its own, with its output (standard error joined) on a pipe. The whole group
// is stopped when the object goes: the session bus takes the accessibility
// services it starts on demand with it.
class Child {
 public:
  Child(const std::vector<std::string>& arguments, const std::vector<std::string>& environment) {
    int output[2];
    if (pipe2(output, O_CLOEXEC) != 0) {
      return;
    }
    pid_ = SpawnChild(arguments.front(), arguments, environment,
                      {.output = output[1], .ownGroup = true});
    close(output[1]);
    output_ = output[0];
    if (pid_ < 0) {
      Close();
    }
  }
  ~Child() {
    Stop();
    Close();
  }
  Child(const Child&) = delete;
  Child& operator=(const Child&) = delete;

  bool IsStarted() const { return pid_ > 0; }

  // Reads the output up to the first line break, or what came before the
  // deadline or the end.
  std::string ReadLine(std::chrono::seconds timeout) {
    const Clock::time_point deadline = Clock::now() + timeout;
    while (read_.find('\n') == std::string::npos && ReadMore(deadline)) {
    }
    const std::size_t end = read_.find('\n');
    std::string line = read_.substr(0, end);
    read_.erase(0, end == std::string::npos ? read_.size() : end + 1);
    return line;
  }

  // Reads the output until the program closes it or the deadline passes.
  std::string ReadAll(std::chrono::seconds timeout) {
    const Clock::time_point deadline = Clock::now() + timeout;
    while (ReadMore(deadline)) {
    }
    return std::exchange(read_, std::string());
  }

  // The exit status once the program ends, or nullopt when it still runs at the deadline.
  std::optional<int> Wait(std::chrono::seconds timeout) {
    const Clock::time_point deadline = Clock::now() + timeout;
    while (pid_ > 0) {
      int status = 0;
      if (waitpid(pid_, &status, WNOHANG) == pid_) {
        pid_ = -1;
        return status;
      }
      if (Clock::now() >= deadline) {
        return std::nullopt;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return std::nullopt;
  }

  // Ends the program and its group: politely, then for good after five seconds.
  void Stop() { StopChild(pid_, true); }

 private:
  bool ReadMore(Clock::time_point deadline) {
    if (output_ < 0) {
      return false;
    }
    const auto left =
        std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
    if (left.count() <= 0) {
      return false;
    }
    pollfd waiting{output_, POLLIN, 0};
    const int ready = poll(&waiting, 1, static_cast<int>(left.count()));
    if (ready < 0 && errno == EINTR) {
      return true;
    }
    if (ready <= 0) {
      return false;
    }
    char chunk[4096];
    const ssize_t got = read(output_, chunk, sizeof chunk);
    if (got < 0 && errno == EINTR) {
      return true;
    }
    if (got <= 0) {
      Close();
      return false;
    }
    read_.append(chunk, static_cast<std::size_t>(got));
    return true;
  }

  void Close() {
    if (output_ >= 0) {
      close(output_);
    }
    output_ = -1;
  }

  pid_t pid_ = -1;
  int output_ = -1;
  std::string read_;
};

// The lines of the reader's output that begin with `key: `, without it.
std::vector<std::string> Values(const std::string& output, const std::string& key) {
  std::vector<std::string> values;
  std::istringstream lines(output);
  std::string line;
  while (std::getline(lines, line)) {
    if (line.rfind(key + ": ", 0) == 0) {
      values.push_back(line.substr(key.size() + 2));
    }
  }
  return values;
}

TEST(AccessibilityBus, TheResultsWindowReadsBackItsEntriesInOrder) {
  if (!HaveCommand("Xvfb")) {
    GTEST_SKIP() << "Xvfb is missing (scripts/setup.sh installs it)";
  }
  const std::string dbus = FindOnPath("dbus-daemon");
  if (dbus.empty()) {
    GTEST_SKIP() << "no session bus: dbus-daemon is missing";
  }

  // The world of the program: drive C: with the files, its Windows directory.
  TempDir root("seekpad-atspi");
  const std::string drive = root.MakeDirectory("c");
  const std::string windows = root.MakeDirectory("c/WINDOWS");
  const std::string home = root.MakeDirectory("home");
  const std::string runtime = root.MakeDirectory("runtime");
  chmod(runtime.c_str(), 0700);
  root.Write("c/alpha.txt", "a zebra in here");
  root.Write("c/bravo.txt", "zebra at the start");
  root.Write("c/charlie.txt", "and one zebra more");
  root.Write("c/zebra.txt", "named after it, but without it");
  root.Write("c/WINDOWS/WIN.INI", "[Extensions]\ntxt=xdg-open ^.txt\n");
  // Started by name: only the reader's Toggle makes the search run by contents.
  root.Write("c/WINDOWS/SEEKPAD.INI",
             "[Options]\nSearchFor=Name\nSearchText=zebra\nBeep=Off\n"
             "[Extensions]\nCount=1\n1=TXT\n");
  std::vector<std::string> expected;
  const auto holdsTheText = [](const std::string& name) {
    return name == "alpha.txt" || name == "bravo.txt" || name == "charlie.txt";
  };
  search_session::ExpectedDiscovery(drive, "C:\\", holdsTheText, &expected);

  const Xvfb server;
  ASSERT_TRUE(server.IsRunning()) << server.Error();
  const std::string display = server.Display();

  // A session bus of the test's own; the accessibility bus starts on it when
  // the reader asks for it.
  Child bus({dbus, "--session", "--nofork", "--print-address=1"}, {"PATH=/usr/bin:/bin"});
  const std::string address = bus.IsStarted() ? bus.ReadLine(std::chrono::seconds(10)) : "";
  if (address.rfind("unix:", 0) != 0) {
    GTEST_SKIP() << "the session bus could not start: " << address
                 << bus.ReadAll(std::chrono::seconds(1));
  }

  std::vector<std::string> session = {
      "PATH=/usr/bin:/bin", "HOME=" + home,       "XDG_RUNTIME_DIR=" + runtime,
      "LC_ALL=C",           "DISPLAY=" + display, "DBUS_SESSION_BUS_ADDRESS=" + address};
  // A sanitizer build's program reports under the run's own options.
  for (const char* name : {"ASAN_OPTIONS", "UBSAN_OPTIONS", "LSAN_OPTIONS"}) {
    if (const char* value = getenv(name)) {
      session.push_back(std::string(name) + "=" + value);
    }
  }
  // Qt 6.4 never registers on the bus when AT_SPI_BUS_ADDRESS is set, so the
  // program finds the accessibility bus through the session bus.
  std::vector<std::string> programEnvironment = session;
  for (std::string entry : {"XDG_CONFIG_HOME=" + home + "/.config", "SEEKPAD_WINDIR=" + windows,
                            "SEEKPAD_DRIVES=C=" + drive, std::string("QT_QPA_PLATFORM=xcb"),
                            std::string("QT_LINUX_ACCESSIBILITY_ALWAYS_ON=1")}) {
    programEnvironment.push_back(entry);
  }
  Child program({SEEKPAD_BINARY}, programEnvironment);
  ASSERT_TRUE(program.IsStarted());

  // The reader bounds each of its waits; this bounds it as a whole.
  Child reader({"/usr/bin/python3", "-u", SEEKPAD_SOURCE_DIR "/tests/app/atspi_reader.py"},
               session);
  ASSERT_TRUE(reader.IsStarted());
  const std::string read = reader.ReadAll(std::chrono::seconds(120));
  const std::optional<int> readerStatus = reader.Wait(std::chrono::seconds(5));
  ASSERT_TRUE(readerStatus.has_value()) << "the reader did not finish\n" << read;
  ASSERT_TRUE(WIFEXITED(*readerStatus) && WEXITSTATUS(*readerStatus) == 0) << "the reader failed\n"
                                                                           << read;

  EXPECT_EQ(Values(read, "main"), std::vector<std::string>{"frame"}) << read;
  EXPECT_EQ(Values(read, "checked"),
            std::vector<std::string>{"File name False, File contents True"})
      << read;
  EXPECT_EQ(Values(read, "results"),
            std::vector<std::string>{"frame " + std::to_string(expected.size()) + " Files Found"})
      << read;
  EXPECT_EQ(Values(read, "entry"), expected) << read;

  // "Cancel" saved the settings and ended the program.
  const std::optional<int> status = program.Wait(std::chrono::seconds(20));
  ASSERT_TRUE(status.has_value()) << "the program still runs after Cancel\n"
                                  << program.ReadAll(std::chrono::seconds(1));
  EXPECT_TRUE(WIFEXITED(*status) && WEXITSTATUS(*status) == 0)
      << program.ReadAll(std::chrono::seconds(1));
  const std::optional<std::string> saved = ReadFile(windows + "/SEEKPAD.INI");
  ASSERT_TRUE(saved.has_value());
  EXPECT_EQ(ProgramFixture::IniValue(*saved, "Options", "SearchFor"), "Contents");
}

}  // namespace
