// Runs Seekpad's real Find command for the benchmark: the main window
// offscreen, the search set up in its controls, the "Find" button pressed,
// timed until the results window is shown and has painted once, or until the
// "0 Files Found" box has been shown and answered.
//
//   seekpad_bench --mode name|contents --text TEXT --dir DIR --tick EXT --runs N [--wait]
//                 [--counts]
//   seekpad_bench --threads     (prints the number of workers a Find would use)
//
// Prints "time SECONDS" for every run, then "path HOSTPATH" for each file the
// last run found, then "peak_kib N" (the process's peak resident memory).
// With --wait, each run waits for a line on standard input and its time is
// printed at once, so that a script can time other tools between the runs
// (the end of the input ends the runs).
// With --counts, each run also writes to standard error what the scan took
// from the look-ahead's workers and what it had to do itself, to see where a
// search slower than expected did its own listing and reading.

#include <sys/resource.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "app/control_ids.h"
#include "app/main_window.h"
#include "app/program_state.h"
#include "app/search_application.h"
#include "platform/core/disk/drives.h"
#include "platform/core/lookahead/look_ahead.h"
#include "platform/core/window/windows_constants.h"
#include "platform/qt/qt_back_end.h"
#include "platform/testing/test_driver.h"
#include "results/results_dialog.h"

namespace {

int Usage() {
  std::fprintf(stderr,
               "usage: seekpad_bench --mode name|contents --text TEXT --dir DIR --tick EXT "
               "--runs N [--wait] [--counts]\n");
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  std::string mode, text, dir, tick;
  int runs = 1;
  bool wait = false;
  bool counts = false;
  for (int i = 1; i < argc; i += 2) {
    std::string_view option = argv[i];
    if (option == "--threads") {
      std::printf("%d\n", platform::LookAheadThreads());
      return 0;
    }
    if (option == "--wait") {
      wait = true;
      --i;
      continue;
    }
    if (option == "--counts") {
      counts = true;
      --i;
      continue;
    }
    if (i + 1 >= argc) {
      return Usage();
    }
    if (option == "--mode") {
      mode = argv[i + 1];
    } else if (option == "--text") {
      text = argv[i + 1];
    } else if (option == "--dir") {
      dir = argv[i + 1];
    } else if (option == "--tick") {
      tick = argv[i + 1];
    } else if (option == "--runs") {
      runs = std::atoi(argv[i + 1]);
    } else {
      return Usage();
    }
  }
  if ((mode != "name" && mode != "contents") || runs < 1) {
    return Usage();
  }

  platform::InstallWindowSystem(platform::OpenQtWindowSystem);
  SearchApplication application("Seekpad");
  application.Start();
  if (application.Status() != 0 || TheMainWindow == nullptr) {
    std::fprintf(stderr, "seekpad_bench: the main window could not be made\n");
    return 1;
  }
  MainWindow& window = *TheMainWindow;
  namespace driver = platform::test_driver;
  driver::AnswerMessageBoxes();
  BeepWhenFound = false;

  driver::Click(window, mode == "name" ? FileNameRadioId : FileContentsRadioId);
  window.SearchTextEdit->SetText(text);
  window.DirectoryCombo->SetText(dir);
  bool ticked = false;
  for (int n = 1; n <= ExtensionCount; ++n) {
    if (tick == ExtensionTable[n]) {
      if (window.ExtensionBoxes[n]->GetCheck() != 1) {
        driver::Click(window, ExtensionBoxId(n));
      }
      ticked = true;
    }
  }
  if (!ticked) {
    std::fprintf(stderr, "seekpad_bench: WIN.INI offers no extension %s\n", tick.c_str());
    return 1;
  }

  std::vector<std::string> lastFound;
  for (int run = 0; run < runs; ++run) {
    if (wait) {
      char line[64];
      if (std::fgets(line, sizeof line, stdin) == nullptr) {
        break;
      }
    }
    auto start = std::chrono::steady_clock::now();
    driver::Click(window, FindButtonId);
    // The new results window counts as there once it has painted, as a
    // tool's time includes printing its list.
    driver::ProcessEvents();
    auto seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    std::printf("time %.6f\n", seconds);
    if (counts) {
      const platform::LookAheadCounts taken = platform::LatestLookAheadCounts();
      std::fprintf(stderr,
                   "counts workers %d directories_prepared %zu listed_by_scan %zu "
                   "answers_prepared %zu answers_left_to_the_scan %zu\n",
                   taken.workers, taken.directoriesPrepared, taken.listedByScan,
                   taken.answersPrepared, taken.answersLeftToTheScan);
    }
    if (wait) {
      std::fflush(stdout);
    }

    // Nothing found shows a message box; anything found, a new results window.
    lastFound.clear();
    const bool found = driver::TakeMessageBoxes().empty();
    if (found) {
      platform::WindowObject* results = window.LatestResults;
      lastFound = driver::ListEntries(*results, ResultsListId);
      driver::Click(*results, ResultsCancelId);
      driver::ProcessEvents();
    }
  }
  for (const std::string& path : lastFound) {
    auto host = platform::HostPath(path);
    std::printf("path %s\n", host ? host->c_str() : path.c_str());
  }

  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  std::printf("peak_kib %ld\n", usage.ru_maxrss);
  std::fflush(stdout);
  // Leave at once, as the benchmark only needs the numbers above.
  std::_Exit(0);
}
