// Test entry point: a fixed locale and time zone, offscreen windows, and a
// home directory of its own so no test ever touches the user's files. The
// program's resources are named as its application names them; test
// binaries with windows install the Qt back end, as main does.

#include <gtest/gtest.h>

#include <clocale>
#include <cstdlib>
#include <ctime>
#include <string>

#include "app/program_names.h"
#include "tests/support/temp_dir.h"
#ifdef SEEKPAD_TEST_QT_BACK_END
#include "platform/qt/qt_back_end.h"
#endif

int main(int argc, char** argv) {
  setenv("LC_ALL", "C", 1);
  setenv("TZ", "UTC", 1);
  setenv("QT_QPA_PLATFORM", "offscreen", 0);
  std::setlocale(LC_ALL, "C");
  tzset();

  static TempDir home("seekpad-test-home");
  setenv("HOME", home.Path().c_str(), 1);
  setenv("XDG_CONFIG_HOME", (home.Path() + "/.config").c_str(), 1);
  unsetenv("SEEKPAD_WINDIR");
  unsetenv("SEEKPAD_DRIVES");

  platform::NameProgramResources(SeekpadResources);
#ifdef SEEKPAD_TEST_QT_BACK_END
  platform::InstallWindowSystem(platform::OpenQtWindowSystem);
#endif

  testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
