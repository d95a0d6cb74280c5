// music_decoder_test.cpp — decoding a real Ogg Vorbis file, and damaged, truncated and foreign copies of it.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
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

// A page with the given serial and lacing values, its body bytes counting up from `first`.
// The checksum is left out: packets are read from pages already checked.
std::vector<uint8_t> page(uint32_t serial, const std::vector<uint8_t>& lacing, uint8_t first) {
  std::vector<uint8_t> bytes = {'O', 'g', 'g', 'S', 0, 0};
  bytes.resize(27, 0);
  for (int i = 0; i < 4; ++i) bytes[14 + i] = static_cast<uint8_t>(serial >> (8 * i));
  bytes[26] = static_cast<uint8_t>(lacing.size());
  bytes.insert(bytes.end(), lacing.begin(), lacing.end());
  size_t body = 0;
  for (uint8_t l : lacing) body += l;
  for (size_t i = 0; i < body; ++i) bytes.push_back(static_cast<uint8_t>(first + i));
  return bytes;
}

TEST(OggPacket, JoinsPacketsAcrossPagesOfTheFirstStream) {
  // Packet 0: 3 bytes. Packet 1: 255 + 255 bytes on the first page, 4 on the third; the
  // second page belongs to another stream. Packet 2: 2 bytes, left incomplete by the last page.
  std::vector<uint8_t> bytes = page(7, {3, 255, 255}, 0);
  std::vector<uint8_t> other = page(9, {5}, 200);
  std::vector<uint8_t> third = page(7, {4, 255}, 100);
  bytes.insert(bytes.end(), other.begin(), other.end());
  bytes.insert(bytes.end(), third.begin(), third.end());
  const int length = static_cast<int>(bytes.size());
  EXPECT_EQ(oggPacket(bytes.data(), length, 0, nullptr, 0), 3);
  std::vector<uint8_t> packet(600, 0xee);
  ASSERT_EQ(oggPacket(bytes.data(), length, 1, packet.data(), 600), 514);
  EXPECT_EQ(packet[0], 3);  // the body byte after packet 0's three
  EXPECT_EQ(packet[509], static_cast<uint8_t>(3 + 509));
  for (int i = 0; i < 4; ++i) EXPECT_EQ(packet[510 + i], 100 + i) << i;
  EXPECT_EQ(packet[514], 0xee);
  // A short buffer takes what fits; the size is still the whole packet's.
  std::vector<uint8_t> head(10, 0xee);
  EXPECT_EQ(oggPacket(bytes.data(), length, 1, head.data(), 4), 514);
  EXPECT_EQ(head[3], 6);
  EXPECT_EQ(head[4], 0xee);
  EXPECT_EQ(oggPacket(bytes.data(), length, 2, nullptr, 0), -1);
  EXPECT_EQ(oggPacket(bytes.data(), length - 1, 1, nullptr, 0), -1);  // its last page cut short
  EXPECT_EQ(oggPacket(nullptr, 0, 0, nullptr, 0), -1);
}

// The comment header's lengths and counts, behind valid checksums: the decoder would size its
// comment list from the count and overrun it, or read far past the packet.
TEST_F(MusicDecoderTest, CommentHeadersThatOverrunTheirPacketFail) {
  const uint8_t signature[] = {3, 'v', 'o', 'r', 'b', 'i', 's'};
  auto header = std::search(original.begin(), original.end(), std::begin(signature), std::end(signature));
  ASSERT_NE(header, original.end());
  const size_t vendorAt = static_cast<size_t>(header - original.begin()) + 7;
  const uint32_t vendorLength = original[vendorAt] | original[vendorAt + 1] << 8 |
                                original[vendorAt + 2] << 16 |
                                static_cast<uint32_t>(original[vendorAt + 3]) << 24;
  const size_t countAt = vendorAt + 4 + vendorLength;
  struct Case {
    size_t at;
    uint32_t value;
  };
  const Case cases[] = {
      {countAt, 0x7fffffffu},  {countAt, 0x10000000u},  {countAt, 0x20000001u}, {countAt, 2},
      {vendorAt, 0x7fffffffu}, {vendorAt, 0xffffffffu}, {vendorAt, 1000},
  };
  for (const Case& c : cases) {
    std::vector<uint8_t> damaged = original;
    for (int i = 0; i < 4; ++i) damaged[c.at + i] = static_cast<uint8_t>(c.value >> (8 * i));
    resealPages(damaged);
    EXPECT_EQ(decode(damaged), -1) << (c.at == countAt ? "comment count " : "vendor length ") << c.value;
  }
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

// Damage found by random mutation: inside the audio packets, behind valid checksums, it makes
// the decoder's float-to-sample conversion overflow an int. The sanitizer build watches.
TEST_F(MusicDecoderTest, DamageThatOverflowsTheSampleConversionDoesNotCrash) {
  struct Change {
    size_t at;
    uint8_t value;
  };
  const std::vector<Change> damages[] = {
      {{987, 0x36},
       {2041, 0xb3},
       {5579, 0x0c},
       {6258, 0x20},
       {6775, 0x30},
       {7443, 0xed},
       {8466, 0x76},
       {8486, 0xfb},
       {18477, 0xd0},
       {18577, 0x4f}},
      {{1850, 0xaf}, {2284, 0x13}, {9298, 0x71}, {20740, 0xf1}},
  };
  for (const std::vector<Change>& damage : damages) {
    std::vector<uint8_t> damaged = original;
    for (const Change& change : damage) {
      ASSERT_LT(change.at, damaged.size());
      damaged[change.at] = change.value;
    }
    resealPages(damaged);
    EXPECT_GE(decode(damaged), -1);
  }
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
