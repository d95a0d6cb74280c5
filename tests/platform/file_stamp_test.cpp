// file_stamp_test.cpp — file stamps: a save changes them, and only regular files have one.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "platform/platform.h"

namespace {

void write(const std::string& path, const std::string& text) {
  std::ofstream(path, std::ios::binary) << text;
}

TEST(PlatformFileStamp, ASaveOfTheSameLengthChangesTheStampAndOnlyRegularFilesHaveOne) {
  std::filesystem::path dir =
      std::filesystem::temp_directory_path() / ("file_stamp_" + std::to_string(getpid()));
  std::filesystem::create_directories(dir);
  std::string path = (dir / "show.txt").string();
  write(path, "first");
  PlatformFileStamp first = {}, second = {};
  ASSERT_TRUE(platformFileStamp(path.c_str(), &first));
  EXPECT_EQ(first.bytes, 5u);
  // Saved again at once, as an editor may: the time stamp's finer units still tell them apart.
  for (int attempt = 0; attempt < 100; ++attempt) {
    write(path, "other");
    ASSERT_TRUE(platformFileStamp(path.c_str(), &second));
    if (second.modified != first.modified) break;
    usleep(1000);
  }
  EXPECT_NE(second.modified, first.modified);
  EXPECT_EQ(second.bytes, 5u);

  PlatformFileStamp none = {};
  EXPECT_FALSE(platformFileStamp((dir / "missing.txt").string().c_str(), &none));
  EXPECT_FALSE(platformFileStamp(dir.string().c_str(), &none));
  std::filesystem::remove_all(dir);
}

}  // namespace
