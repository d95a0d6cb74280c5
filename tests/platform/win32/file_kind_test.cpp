// file_kind_test.cpp — built for Windows: what a path names, told without reading it. A device
// (NUL, CON) or a named pipe would make the music reader wait or read forever.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "platform/platform.h"

namespace {

TEST(PlatformFileKind, TellsFilesFoldersDevicesAndPipesApartOnWindows) {
  std::filesystem::path dir = std::filesystem::temp_directory_path() / "file_kind_test";
  std::filesystem::create_directories(dir);
  const std::string file = (dir / "music.ogg").string();
  std::ofstream(file, std::ios::binary) << "OggS and more";
  uint64_t bytes = 99;
  EXPECT_EQ(platformFileKind(file.c_str(), &bytes), platformRegularFile);
  EXPECT_EQ(bytes, 13u);
  EXPECT_EQ(platformFileKind(dir.string().c_str(), &bytes), platformDirectory);
  EXPECT_EQ(bytes, 0u);
  EXPECT_EQ(platformFileKind((dir / "missing.ogg").string().c_str(), &bytes), platformNoFile);
  EXPECT_EQ(platformFileKind("NUL", &bytes), platformDeviceFile);
  EXPECT_EQ(platformFileKind("\\\\.\\pipe\\show-no-such-pipe", &bytes), platformNamedPipe);
  EXPECT_EQ(platformFileKind("//./PIPE/show-no-such-pipe", &bytes), platformNamedPipe);
  PlatformFileStamp stamp = {};
  EXPECT_FALSE(platformFileStamp("NUL", &stamp)) << "a device has no stamp";
  std::filesystem::remove_all(dir);
}

}  // namespace
