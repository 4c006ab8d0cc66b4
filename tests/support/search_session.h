#pragma once
// A started program with a tree of its own mapped as drive D:, an associated
// program that records what it is asked to open, and the steps of a search
// and a launch in the user's terms.
//
//   SearchSession session;
//   session.tree.Write("Docs/hit.txt", "...");
//   session.Start();
//   session.Tick("TXT");
//   FindOutcome found = session.Find("hit", "D:\\Docs", Mode::Names);
//   platform::test_driver::Click(*found.results, 401);
//   std::vector<Launch> launches = session.recorder.WaitForLaunches(1);

#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "app/control_ids.h"
#include "app/main_window.h"
#include "platform/core/posix/ascii.h"
#include "platform/core/window/window_object.h"
#include "platform/testing/test_driver.h"
#include "tests/support/directory_watch.h"
#include "tests/support/program_fixture.h"
#include "tests/support/temp_dir.h"

namespace search_session {

// One request the recorder received: its working directory and its argument.
struct Launch {
  std::string directory;
  std::string argument;
  bool operator==(const Launch&) const = default;
};

// A shell script that appends its working directory and its arguments to a
// file, one line per launch. It runs detached, so the file is polled.
class LaunchRecorder {
 public:
  explicit LaunchRecorder(std::string directory)
      : directory_(std::move(directory)),
        script_(directory_ + "/recorder.sh"),
        record_(directory_ + "/launches.log") {
    std::ofstream(script_) << "#!/bin/sh\nprintf '%s\\t%s\\n' \"$(pwd -P)\" \"$*\" >> '" << record_
                           << "'\n";
    chmod(script_.c_str(), 0755);
  }

  // The WIN.INI association line that opens files of `extension` with it.
  std::string Association(std::string_view extension) const {
    return std::string(extension) + "=" + script_ + " ^." + std::string(extension);
  }

  // The launches recorded so far.
  std::vector<Launch> Launches() const {
    std::vector<Launch> launches;
    std::ifstream in(record_);
    std::string line;
    while (std::getline(in, line)) {
      const auto tab = line.find('\t');
      if (tab == std::string::npos) {
        continue;
      }
      launches.push_back({line.substr(0, tab), line.substr(tab + 1)});
    }
    return launches;
  }

  // Waits up to ten seconds for `count` launches in all, and returns them.
  std::vector<Launch> WaitForLaunches(std::size_t count) const {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    std::vector<Launch> launches = Launches();
    while (launches.size() < count && std::chrono::steady_clock::now() < deadline) {
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
      launches = Launches();
    }
    return launches;
  }

  // Gives a program that was wrongly started the time to record itself,
  // ending as soon as it has, then returns everything recorded.
  std::vector<Launch> SettledLaunches() const {
    DirectoryWatch watch(directory_);
    std::vector<Launch> launches;
    watch.WaitUntil(
        [&] {
          launches = Launches();
          return !launches.empty();
        },
        StrayProgramTime);
    return launches;
  }

 private:
  std::string directory_;
  std::string script_;
  std::string record_;
};

// The names of a host directory in the order the file system lists them,
// without "." and "..".
inline std::vector<std::string> HostListing(const std::string& directory) {
  std::vector<std::string> names;
  DIR* stream = opendir(directory.c_str());
  if (stream == nullptr) {
    return names;
  }
  while (dirent* entry = readdir(stream)) {
    const std::string name = entry->d_name;
    if (name != "." && name != "..") {
      names.push_back(name);
    }
  }
  closedir(stream);
  return names;
}

// The DOS paths of the regular files under a host directory that `wanted`
// accepts, depth-first, each directory in its listing order: the order a
// scan discovers them in. Symbolic links are neither followed nor taken.
inline void ExpectedDiscovery(const std::string& host, const std::string& dos,
                              const std::function<bool(const std::string&)>& wanted,
                              std::vector<std::string>* paths) {
  for (const std::string& name : HostListing(host)) {
    const std::string hostPath = host + "/" + name;
    const std::string dosPath = dos + (dos.back() == '\\' ? "" : "\\") + name;
    struct stat status;
    if (lstat(hostPath.c_str(), &status) != 0) {
      continue;
    }
    if (S_ISREG(status.st_mode) && wanted(name)) {
      paths->push_back(dosPath);
    }
    if (S_ISDIR(status.st_mode)) {
      ExpectedDiscovery(hostPath, dosPath, wanted, paths);
    }
  }
}

// The ASCII upper case of a text.
inline std::string Upper(std::string_view text) { return platform::AsciiUpper(text); }

enum class Mode { Names, Contents };

// What one click of "Find" left behind.
struct FindOutcome {
  platform::WindowObject* results = nullptr;  // The results window it opened, if any.
  std::vector<platform::MessageBoxRecord> boxes;
};

class SearchSession {
 public:
  // `extensions` become WIN.INI's [Extensions], each associated with the recorder.
  explicit SearchSession(std::vector<std::string> extensions = {"txt", "doc"})
      : tree(program.Root().MakeDirectory("d")),
        recorder(program.Root().MakeDirectory("recorder")),
        extensions_(std::move(extensions)) {}

  ~SearchSession() { platform::test_driver::TakeMessageBoxes(); }

  // Writes WIN.INI, maps D: to the tree and starts the program; message boxes
  // are answered from now on.
  MainWindow* Start(std::string_view extraWinIni = "") {
    std::string winIni = "[Extensions]\n";
    for (const std::string& extension : extensions_) {
      winIni += recorder.Association(extension) + "\n";
    }
    winIni += extraWinIni;
    program.WriteWinIni(winIni);
    program.MapDrive('D', tree.Path());
    window = program.Start();
    platform::test_driver::AnswerMessageBoxes();
    platform::test_driver::TakeMessageBoxes();
    return window;
  }

  // Ticks the box that offers an extension (upper case, as the grid shows it).
  void Tick(std::string_view extension) {
    for (int n = 1; n <= ExtensionCount; ++n) {
      if (ExtensionTable[n] == extension &&
          !platform::test_driver::IsChecked(*window, ExtensionBoxId(n))) {
        platform::test_driver::Click(*window, ExtensionBoxId(n));
      }
    }
  }

  // Fills in the search text and the directory, picks the mode and clicks "Find".
  FindOutcome Find(std::string_view text, std::string_view directory, Mode mode) {
    window->SearchTextEdit->SetText(text);
    window->DirectoryCombo->SetText(directory);
    platform::test_driver::Click(*window,
                                 mode == Mode::Names ? FileNameRadioId : FileContentsRadioId);
    return ClickFind();
  }

  // Clicks "Find" as the controls stand.
  FindOutcome ClickFind() {
    const std::vector<platform::WindowObject*> before = platform::test_driver::TopLevelWindows();
    platform::test_driver::Click(*window, FindButtonId);
    platform::test_driver::ProcessEvents();
    FindOutcome outcome;
    for (platform::WindowObject* shown : platform::test_driver::TopLevelWindows()) {
      if (std::find(before.begin(), before.end(), shown) == before.end()) {
        outcome.results = shown;
      }
    }
    outcome.boxes = platform::test_driver::TakeMessageBoxes();
    return outcome;
  }

  // Whether a window object is still one of the program's visible windows.
  static bool IsShown(const platform::WindowObject* window) {
    const std::vector<platform::WindowObject*> shown = platform::test_driver::TopLevelWindows();
    return std::find(shown.begin(), shown.end(), window) != shown.end();
  }

  ProgramFixture program;
  // The host directory behind drive D:, with TempDir's helpers.
  struct Tree {
    explicit Tree(std::string root) : root_(std::move(root)) {}
    const std::string& Path() const { return root_; }
    std::string operator/(std::string_view relative) const {
      return root_ + "/" + std::string(relative);
    }
    std::string Write(std::string_view relative, std::string_view contents) const {
      const std::string path = *this / relative;
      const auto slash = path.rfind('/');
      std::filesystem::create_directories(path.substr(0, slash));
      std::ofstream(path, std::ios::binary) << contents;
      return path;
    }
    std::string MakeDirectory(std::string_view relative) const {
      const std::string path = *this / relative;
      std::filesystem::create_directories(path);
      return path;
    }

   private:
    std::string root_;
  } tree;
  LaunchRecorder recorder;
  MainWindow* window = nullptr;

 private:
  std::vector<std::string> extensions_;
};

}  // namespace search_session
