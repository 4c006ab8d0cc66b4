#pragma once
// A temporary tree mapped as drives C: and D:, with the drive map restored
// afterwards.

#include <grp.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <string>

#include "platform/core/drives.h"
#include "tests/support/temp_dir.h"

// The exit status RunUnprivileged gives when it cannot switch users.
inline constexpr int CannotSwitchUser = 77;

// Runs a function as the unprivileged user when this process is root (where
// permission bits stop nothing) and returns its result, the child's exit
// status. The child keeps the descriptors the platform opened before.
inline int RunUnprivileged(int (*body)()) {
  if (geteuid() != 0) return body();
  pid_t child = fork();
  if (child < 0) return -1;
  if (child == 0) {
    if (setgroups(0, nullptr) != 0 || setresgid(65534, 65534, 65534) != 0 ||
        setresuid(65534, 65534, 65534) != 0) {
      _exit(CannotSwitchUser);
    }
    _exit(body());
  }
  int status = 0;
  if (waitpid(child, &status, 0) != child || !WIFEXITED(status)) return -1;
  return WEXITSTATUS(status);
}

class DriveFixture : public testing::Test {
 protected:
  void SetUp() override {
    ASSERT_FALSE(tree.Path().empty());
    cRoot = tree.MakeDirectory("c");
    dRoot = tree.MakeDirectory("d");
    UseDrives("C=" + cRoot + ";D=" + dRoot);
  }
  void TearDown() override {
    unsetenv("SEEKPAD_DRIVES");
    platform::ResetDrives();
  }

  static void UseDrives(const std::string& map) {
    setenv("SEEKPAD_DRIVES", map.c_str(), 1);
    platform::ResetDrives();
  }

  // Whether the platform's current descriptor is the host directory itself.
  static bool DescriptorIs(const std::string& hostPath) {
    struct stat expected;
    struct stat actual;
    int fd = platform::CurrentDirectoryDescriptor();
    return fd >= 0 && stat(hostPath.c_str(), &expected) == 0 && fstat(fd, &actual) == 0 &&
           expected.st_dev == actual.st_dev && expected.st_ino == actual.st_ino;
  }

  TempDir tree{"seekpad-drives"};
  std::string cRoot;
  std::string dRoot;
};
