// music_decoder_test.cpp — decoding a real Ogg Vorbis file, and damaged, truncated and foreign copies of it.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "audio/music_decoder.h"
#include "audio/music_player.h"
#include "audio/ogg_pages.h"
#include "core/memory.h"

namespace {

// Not ours: a sound of the freedesktop sound theme, encoded elsewhere.
const char* const foreignFile = "/usr/share/sounds/freedesktop/stereo/complete.oga";

std::vector<uint8_t> readFile(const char* path) {
  std::ifstream in(path, std::ios::binary);
  return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

int decode(const std::vector<uint8_t>& bytes, int* channels = nullptr) {
  int channelCount = 0;
  int16_t* samples = nullptr;
  int frames = decodeMusic(bytes.data(), static_cast<int>(bytes.size()), &channelCount, &samples);
  if (channels) *channels = channelCount;
  memFree(samples);
  return frames;
}

uint32_t pageChecksum(const uint8_t* page, size_t bytes) {
  uint32_t crc = 0;
  for (size_t i = 0; i < bytes; ++i) {
    crc ^= static_cast<uint32_t>(i >= 22 && i < 26 ? 0 : page[i]) << 24;
    for (int bit = 0; bit < 8; ++bit) crc = (crc & 0x80000000u) ? (crc << 1) ^ 0x04C11DB7u : crc << 1;
  }
  return crc;
}

// Rewrites every page's checksum, so damage inside a page reaches the decoder itself.
void resealPages(std::vector<uint8_t>& bytes) {
  size_t at = 0;
  while (at + 27 <= bytes.size()) {
    size_t segments = bytes[at + 26];
    if (at + 27 + segments > bytes.size()) return;
    size_t size = 27 + segments;
    for (size_t i = 0; i < segments; ++i) size += bytes[at + 27 + i];
    if (at + size > bytes.size()) return;
    uint32_t crc = pageChecksum(&bytes[at], size);
    for (int i = 0; i < 4; ++i) bytes[at + 22 + i] = static_cast<uint8_t>(crc >> (8 * i));
    at += size;
  }
}

class MusicDecoderTest : public ::testing::Test {
 protected:
  void SetUp() override {
    original = readFile(foreignFile);
    ASSERT_GT(original.size(), 1000u) << foreignFile << " is missing (package sound-theme-freedesktop)";
  }
  std::vector<uint8_t> original;
};

TEST_F(MusicDecoderTest, DecodesAFileEncodedElsewhere) {
  int channels = 0;
  int frames = decode(original, &channels);
  EXPECT_EQ(channels, 2);
  // About 1.1 s at 48 kHz; the player ignores the stream's own rate.
  EXPECT_GT(frames, 40000);
  EXPECT_LT(frames, 80000);
  EXPECT_TRUE(oggPagesIntact(original.data(), static_cast<int>(original.size())));
}

TEST_F(MusicDecoderTest, DecodedSamplesAreNotSilence) {
  int channels = 0;
  int16_t* samples = nullptr;
  int frames = decodeMusic(original.data(), static_cast<int>(original.size()), &channels, &samples);
  ASSERT_GT(frames, 0);
  int loudest = 0;
  for (int i = 0; i < frames * channels; ++i)
    loudest = std::max(loudest, std::abs(static_cast<int>(samples[i])));
  memFree(samples);
  EXPECT_GT(loudest, 3000);
}

TEST_F(MusicDecoderTest, TruncatedCopiesFail) {
  for (size_t keep : {size_t{0}, size_t{4}, size_t{27}, size_t{58}, original.size() / 3, original.size() / 2,
                      original.size() - 1}) {
    std::vector<uint8_t> cut(original.begin(), original.begin() + static_cast<long>(keep));
    EXPECT_EQ(decode(cut), -1) << "kept " << keep << " bytes";
  }
}

TEST_F(MusicDecoderTest, DamagedCopiesFail) {
  for (size_t at :
       {size_t{0}, size_t{5}, size_t{40}, size_t{200}, original.size() / 2, original.size() - 10}) {
    std::vector<uint8_t> damaged = original;
    damaged[at] ^= 0x5a;
    EXPECT_EQ(decode(damaged), -1) << "byte " << at;
  }
}

TEST_F(MusicDecoderTest, ForeignBytesFail) {
  std::vector<uint8_t> text(5000, 'x');
  EXPECT_EQ(decode(text), -1);
  EXPECT_EQ(decodeMusic(nullptr, 0, nullptr, nullptr), -1);
}

// Damage behind valid checksums reaches the decoder; whatever it makes of it, it must not
// read or write out of bounds (the sanitizer build watches).
TEST_F(MusicDecoderTest, DamageBehindValidChecksumsDoesNotCrash) {
  uint32_t state = 12345;
  int failed = 0;
  for (int trial = 0; trial < 200; ++trial) {
    std::vector<uint8_t> damaged = original;
    for (int flips = 0; flips < 1 + trial % 8; ++flips) {
      state = state * 1664525u + 1013904223u;
      size_t at = 28 + (state >> 8) % (damaged.size() - 28);
      damaged[at] ^= static_cast<uint8_t>(1u << (state & 7));
    }
    resealPages(damaged);
    int channels = 0;
    int frames = decode(damaged, &channels);
    if (frames < 0) {
      EXPECT_EQ(frames, -1);
      failed += 1;
    } else {
      EXPECT_GE(channels, 1);
    }
  }
  // Most damage lands in the headers or codebooks and is refused.
  EXPECT_GT(failed, 0);
}

// startMusic reads music.ogg from the working directory.
class StartMusicTest : public ::testing::Test {
 protected:
  void SetUp() override {
    previous = std::filesystem::current_path();
    // One directory per process: the normal and the sanitizer build may run at once.
    directory = std::filesystem::temp_directory_path() / ("show_music_" + std::to_string(getpid()));
    std::filesystem::create_directories(directory);
    std::filesystem::current_path(directory);
  }
  void TearDown() override {
    std::filesystem::current_path(previous);
    std::filesystem::remove_all(directory);
  }
  void writeMusic(const std::vector<uint8_t>& bytes) {
    std::ofstream out("music.ogg", std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  }
  std::filesystem::path previous, directory;
};

TEST_F(StartMusicTest, FailsWithoutStartingAThread) {
  std::vector<uint8_t> original = readFile(foreignFile);
  ASSERT_FALSE(original.empty());
  struct Case {
    const char* what;
    std::vector<uint8_t> bytes;
    bool present;
  };
  std::vector<uint8_t> truncated(original.begin(), original.begin() + static_cast<long>(original.size() / 2));
  std::vector<uint8_t> damaged = original;
  damaged[original.size() / 2] ^= 0xff;
  const Case cases[] = {
      {"missing", {}, false},
      {"empty", {}, true},
      {"truncated", truncated, true},
      {"damaged", damaged, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::filesystem::remove("music.ogg");
    if (c.present) writeMusic(c.bytes);
    musicPlayer.thread = nullptr;
    EXPECT_FALSE(startMusic());
    EXPECT_EQ(musicPlayer.thread, nullptr);
    EXPECT_EQ(musicPosition(), 0u);
    EXPECT_TRUE(stopMusic());
  }
  // A directory in the file's place cannot be read either.
  std::filesystem::remove("music.ogg");
  std::filesystem::create_directory("music.ogg");
  EXPECT_FALSE(startMusic());
  EXPECT_EQ(musicPlayer.thread, nullptr);
}

}  // namespace
