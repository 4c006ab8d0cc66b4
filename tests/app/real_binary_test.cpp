// The real program under a real X server, started as on a fresh machine: its
// window appears titled "Seekpad", a click on "Cancel" saves the settings and
// the process exits 0.

#include <gtest/gtest.h>
#include <stdio.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>

#include "app/control_ids.h"
#include "tests/support/program_fixture.h"
#include "tests/support/temp_dir.h"
#include "tests/support/xvfb.h"

TEST(RealBinary, ShowsItsWindowUnderXvfbAndCancelEndsItWithStatusZero) {
  if (!HaveCommand("Xvfb") || !HaveCommand("xdotool")) {
    GTEST_SKIP() << "Xvfb or xdotool is missing (scripts/setup.sh installs both)";
  }
  // Where "Cancel" lies in the main window, from the shipped template.
  const std::optional<platform::PixelRect> button = TemplateControlRect("MAIN", CancelButtonId);
  ASSERT_TRUE(button.has_value());
  const int clickX = button->x + button->width / 2;
  const int clickY = button->y + button->height / 2;

  // A fresh machine: an empty home directory and the default drive map and
  // Windows directory.
  TempDir root("seekpad-xvfb");
  const std::string home = root.MakeDirectory("home");
  const std::string windows = home + "/.config/seekpad";

  const std::string script =
      "\"$SEEKPAD_BINARY\" & pid=$!\n"
      "id=\n"
      "for i in $(seq 200); do\n"
      "  id=$(xdotool search --onlyvisible --name '^Seekpad$' 2>/dev/null | head -n 1)\n"
      "  [ -n \"$id\" ] && break\n"
      "  kill -0 $pid 2>/dev/null || break\n"
      "  sleep 0.1\n"
      "done\n"
      "if [ -z \"$id\" ]; then echo NO-WINDOW; kill $pid 2>/dev/null; wait $pid; exit 0; fi\n"
      "echo WINDOW-FOUND\n"
      // A window may be visible a moment before it takes input: click again
      // while the program still runs.
      "for attempt in 1 2 3 4 5; do\n"
      "  sleep 0.3\n"
      "  xdotool mousemove --window \"$id\" " +
      std::to_string(clickX) + " " + std::to_string(clickY) +
      " click 1\n"
      "  for i in $(seq 20); do kill -0 $pid 2>/dev/null || break; sleep 0.1; done\n"
      "  kill -0 $pid 2>/dev/null || break\n"
      "done\n"
      "if kill -0 $pid 2>/dev/null; then echo STILL-RUNNING; kill -9 $pid; fi\n"
      "wait $pid; echo EXIT-STATUS=$?\n";
  const std::string command = "env -u SEEKPAD_WINDIR -u SEEKPAD_DRIVES QT_QPA_PLATFORM=xcb HOME='" +
                              home + "' XDG_CONFIG_HOME='" + home +
                              "/.config' SEEKPAD_BINARY='" SEEKPAD_BINARY "' sh -c '" +
                              [&] {
                                std::string quoted;
                                for (char c : script) {
                                  quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
                                }
                                return quoted;
                              }() +
                              "'";
  const std::string output = RunUnderXvfb(command).output;

  EXPECT_NE(output.find("WINDOW-FOUND"), std::string::npos) << output;
  EXPECT_EQ(output.find("STILL-RUNNING"), std::string::npos) << output;
  EXPECT_NE(output.find("EXIT-STATUS=0"), std::string::npos) << output;
  EXPECT_TRUE(std::filesystem::exists(windows + "/WIN.INI")) << "the default WIN.INI was written";
  std::ifstream in(windows + "/SEEKPAD.INI", std::ios::binary);
  ASSERT_TRUE(in) << "Cancel saved the settings\n" << output;
  const std::string saved((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  EXPECT_EQ(ProgramFixture::IniValue(saved, "Options", "SearchText"), "Target String");
  EXPECT_EQ(ProgramFixture::IniValue(saved, "Directories", "1"), "C:\\");
}
