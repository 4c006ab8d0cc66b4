#pragma once
// A temporary tree mapped as drives C: and D:, with the drive map restored
// afterwards.

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <string>

#include "platform/core/disk/drives.h"
#include "tests/support/temp_dir.h"
#include "tests/support/unprivileged.h"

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
