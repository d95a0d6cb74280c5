// music_file_test.cpp — the installed soundtrack's path, found from the executable's own place.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "audio/music_file.h"

// The tests' executables lie one folder below the build, as the player lies in bin/ below the
// prefix: its copy is the prefix's share/fullqz-show/music.ogg, said without "..".
TEST(InstalledMusicPath, IsTheDataFolderBesideTheExecutablesFolder) {
  const std::filesystem::path executable = std::filesystem::read_symlink("/proc/self/exe");
  char path[4096];
  ASSERT_TRUE(installedMusicPath(path, sizeof path));
  EXPECT_EQ(std::string(path),
            (executable.parent_path().parent_path() / "share/fullqz-show/music.ogg").string());
}

TEST(InstalledMusicPath, APathThatDoesNotFitIsRefused) {
  char path[4096];
  ASSERT_TRUE(installedMusicPath(path, sizeof path));
  const size_t length = std::string(path).size();
  char exact[4096];
  EXPECT_TRUE(installedMusicPath(exact, length + 1));
  EXPECT_EQ(std::string(exact), path);
  EXPECT_FALSE(installedMusicPath(exact, length));
  EXPECT_FALSE(installedMusicPath(exact, 4));
}
