// The program on a Wayland session (weston, headless), started as a user's
// desktop starts it: natively, it carries its desktop file name as its app
// id, as the compositor's protocol dump shows; where the compositor draws no
// frames and Xwayland is there, it goes through Xwayland, whose window
// manager then draws the frame its Motif hints ask for (no sizing, no
// maximising, minimise for the main window).

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "tests/support/temp_dir.h"
#include "tests/support/weston.h"
#include "tests/support/xvfb.h"

namespace {

// Starts the program with a fresh home, waits until `until` (a shell test)
// holds or ten seconds pass, prints what `report` prints, and ends it.
std::string RunProgram(const Weston& weston, const std::string& until, const std::string& report) {
  TempDir home("seekpad-wayland-home");
  const std::string script = "HOME='" + home.Path() + "' SEEKPAD_WINDIR='" + home.Path() +
                             "' SEEKPAD_DRIVES='C=" + home.Path() +
                             "' \"$SEEKPAD_BINARY\" >\"$LOG\" 2>&1 & pid=$!\n"
                             "for i in $(seq 100); do\n"
                             "  { " +
                             until +
                             "; } >/dev/null 2>&1 && break\n"
                             "  kill -0 $pid 2>/dev/null || break\n"
                             "  sleep 0.1\n"
                             "done\n" +
                             report +
                             "\n"
                             "kill $pid 2>/dev/null; wait $pid 2>/dev/null; echo PROGRAM-SAID; cat "
                             "\"$LOG\"\n";
  return weston
      .Run("export SEEKPAD_BINARY='" SEEKPAD_BINARY "' LOG='" + home.Path() + "/program.log'; " +
           script)
      .output;
}

TEST(Wayland, NativelyTheAppIdIsTheDesktopFileName) {
  if (!HaveCommand("weston") || !HaveCommand("weston-debug")) {
    GTEST_SKIP() << "weston is missing (scripts/setup.sh installs it)";
  }
  const Weston weston;
  ASSERT_TRUE(weston.IsRunning()) << weston.Error();
  // The compositor's own record of every request its clients make.
  TempDir dump("seekpad-wayland-dump");
  const std::string protocol = dump.Path() + "/protocol.log";
  const std::string output = RunProgram(
      weston,
      "[ -n \"$dumper\" ] || { weston-debug proto >'" + protocol +
          "' 2>&1 & dumper=$!; }; grep -q 'xdg_toplevel@[0-9]*\\.set_app_id' '" + protocol + "'",
      "grep -o 'xdg_toplevel@[0-9]*\\.set_app_id(\"[^\"]*\")' '" + protocol +
          "' | sed 's/.*set_app_id/APP-ID/'; kill $dumper");
  EXPECT_NE(output.find("APP-ID(\"org.seekpad.Seekpad\")"), std::string::npos) << output;
  EXPECT_EQ(output.find("APP-ID(\"seekpad"), std::string::npos) << output;
}

TEST(Wayland, WithoutFramesFromTheCompositorTheProgramGoesThroughXwayland) {
  for (const char* command : {"weston", "Xwayland", "xdotool", "xprop"}) {
    if (!HaveCommand(command)) {
      GTEST_SKIP() << command << " is missing (scripts/setup.sh installs it)";
    }
  }
  const Weston weston(Weston::Xwayland::Yes);
  ASSERT_TRUE(weston.IsRunning()) << weston.Error();
  const std::string output =
      RunProgram(weston, "xdotool search --onlyvisible --name '^Seekpad$'",
                 "for id in $(xdotool search --onlyvisible --name '^Seekpad$'); do\n"
                 "  xprop -id $id WM_CLASS _MOTIF_WM_HINTS\n"
                 "done");
  EXPECT_NE(output.find("WM_CLASS(STRING) = \"org.seekpad.Seekpad\", \"org.seekpad.Seekpad\""),
            std::string::npos)
      << output;
  // flags, functions, decorations: functions move, minimise and close (no
  // resizing or maximising), decorations border, title, menu and minimise.
  EXPECT_NE(output.find("_MOTIF_WM_HINTS(_MOTIF_WM_HINTS) = 0x3, 0x2c, 0x3a"), std::string::npos)
      << output;
}

}  // namespace
