// music_decoder_test.cpp — decoding a real Ogg Vorbis file, and damaged, truncated and foreign copies of it.
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vorbis/vorbisfile.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "audio/music_decoder.h"
#include "audio/music_player.h"
#include "audio/ogg_pages.h"
#include "core/memory.h"
#include "tests/support/ogg_fixture.h"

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

// Rewrites every page's checksum, so damage inside a page reaches the decoder itself.
void resealPages(std::vector<uint8_t>& bytes) { resealOggPages(bytes.data(), bytes.size()); }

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

// Where the comment count of the comment header on this page is.
size_t commentCountAt(const std::vector<uint8_t>& page) {
  const uint8_t signature[] = {3, 'v', 'o', 'r', 'b', 'i', 's'};
  auto header = std::search(page.begin(), page.end(), std::begin(signature), std::end(signature));
  if (header == page.end()) return 0;
  const size_t vendorAt = static_cast<size_t>(header - page.begin()) + 7;
  return vendorAt + 4 + (page[vendorAt] | page[vendorAt + 1] << 8 | page[vendorAt + 2] << 16);
}

// A copy of the comment page under another serial number, inserted after the first page: a
// second logical stream multiplexed into the first. Its comment count of 2^29 + 1 entries
// makes an 8-byte list in a decoder that sizes the list in an int.
std::vector<uint8_t> withHostileCommentsInAnotherStream(const std::vector<uint8_t>& bytes) {
  std::vector<std::vector<uint8_t>> pages = splitOggPages(bytes);
  std::vector<uint8_t> other = pages.at(1);
  other[14] ^= 0x55;
  size_t countAt = commentCountAt(other);
  const uint32_t count = 0x20000001u;
  for (int i = 0; i < 4; ++i) other.at(countAt + i) = static_cast<uint8_t>(count >> (8 * i));
  pages.insert(pages.begin() + 1, other);
  return joinOggPages(pages);
}

// The first stream is the one played: the other stream's pages are skipped whatever they hold.
TEST_F(MusicDecoderTest, APageOfAnotherStreamAfterTheFirstPageIsSkipped) {
  ASSERT_GT(commentCountAt(splitOggPages(original).at(1)), 0u);
  int channels = 0;
  int16_t* expected = nullptr;
  int frames = decodeMusic(original.data(), static_cast<int>(original.size()), &channels, &expected);
  ASSERT_GT(frames, 0);
  std::vector<uint8_t> hostile = withHostileCommentsInAnotherStream(original);
  int16_t* samples = nullptr;
  int hostileChannels = 0;
  EXPECT_EQ(decodeMusic(hostile.data(), static_cast<int>(hostile.size()), &hostileChannels, &samples),
            frames);
  ASSERT_NE(samples, nullptr);
  EXPECT_EQ(hostileChannels, channels);
  MusicDecodeReport report;
  int16_t* again = nullptr;
  decodeMusic(hostile.data(), static_cast<int>(hostile.size()), &hostileChannels, &again, &report);
  memFree(again);
  EXPECT_EQ(report.logicalStreams, 2);
  EXPECT_EQ(memcmp(samples, expected, static_cast<size_t>(frames) * channels * sizeof(int16_t)), 0);
  memFree(samples);
  memFree(expected);
}

// The reference decoder's own reading of the file, through its file interface.
TEST_F(MusicDecoderTest, DecodesWhatTheReferenceReadsFromTheFile) {
  OggVorbis_File file;
  ASSERT_EQ(ov_fopen(foreignFile, &file), 0);
  const int referenceChannels = ov_info(&file, 0)->channels;
  const ogg_int64_t stated = ov_pcm_total(&file, 0);
  std::vector<int16_t> reference;
  int16_t buffer[4096];
  int link = 0;
  for (long got; (got = ov_read(&file, reinterpret_cast<char*>(buffer), sizeof buffer, 0, 2, 1, &link)) > 0;)
    reference.insert(reference.end(), buffer, buffer + got / 2);
  ov_clear(&file);

  int channels = 0;
  int16_t* samples = nullptr;
  int frames = decodeMusic(original.data(), static_cast<int>(original.size()), &channels, &samples);
  ASSERT_GT(frames, 0);
  EXPECT_EQ(channels, referenceChannels);
  EXPECT_EQ(frames, stated);
  ASSERT_EQ(static_cast<size_t>(frames) * channels, reference.size());
  EXPECT_EQ(memcmp(samples, reference.data(), reference.size() * sizeof(int16_t)), 0);
  memFree(samples);
}

struct Decoded {
  int frames = 0;
  int channels = 0;
  std::vector<int16_t> samples;
  MusicDecodeReport report;
};

Decoded decodeAll(const std::vector<uint8_t>& bytes) {
  Decoded d;
  int16_t* samples = nullptr;
  d.frames = decodeMusic(bytes.data(), static_cast<int>(bytes.size()), &d.channels, &samples, &d.report);
  if (d.frames > 0) d.samples.assign(samples, samples + static_cast<size_t>(d.frames) * d.channels);
  memFree(samples);
  return d;
}

// Tones of 440, 660 and 990 Hz, one per channel, encoded here: each comes back whole, in its
// own channel, at the stream's own length, whatever the rate.
TEST(MusicDecoderWaveform, DecodesKnownTonesInTheirChannels) {
  struct Format {
    int channels;
    int rate;
  };
  const Format formats[] = {{1, 44100}, {2, 44100}, {2, 48000}, {2, 22050}, {3, 44100}};
  const std::vector<double> tones = {440.0, 660.0, 990.0};
  for (const Format& format : formats) {
    SCOPED_TRACE(testing::Message() << format.channels << " channels at " << format.rate << " Hz");
    const int frames = format.rate / 2;
    std::vector<double> frequencies(tones.begin(), tones.begin() + format.channels);
    std::vector<float> input = sineWaves(frequencies, format.rate, frames, 0.5f);
    Decoded d = decodeAll(encodeVorbis(input, format.channels, format.rate, 77));
    ASSERT_EQ(d.frames, frames);
    EXPECT_EQ(d.channels, format.channels);
    EXPECT_EQ(d.report.sampleRate, format.rate);
    EXPECT_EQ(d.report.logicalStreams, 1);
    EXPECT_EQ(d.report.refusal, nullptr);
    for (int c = 0; c < format.channels; ++c) {
      // Against its own tone and against the next channel's: lossy, but far nearer its own.
      double signal = 0, ownError = 0, otherError = 0;
      const int other = (c + 1) % 3;
      std::vector<float> otherTone = sineWaves({tones[other]}, format.rate, frames, 0.5f);
      for (int i = 0; i < frames; ++i) {
        double expected = input[static_cast<size_t>(i) * format.channels + c] * 32767.0;
        double got = d.samples[static_cast<size_t>(i) * format.channels + c];
        signal += expected * expected;
        ownError += (got - expected) * (got - expected);
        otherError += (got - otherTone[i] * 32767.0) * (got - otherTone[i] * 32767.0);
      }
      EXPECT_GT(10 * std::log10(signal / ownError), 20.0) << "channel " << c;
      EXPECT_LT(10 * std::log10(signal / otherError), 3.0) << "channel " << c;
    }
  }
}

std::vector<uint8_t> tone(double frequency, int frames, uint32_t serial) {
  return encodeVorbis(sineWaves({frequency, frequency}, 44100, frames, 0.4f), 2, 44100, serial);
}

// Chained one after the other, or multiplexed page by page: only the first stream is played,
// and the report counts both.
TEST(MusicDecoderWaveform, PlaysOnlyTheFirstLogicalStream) {
  std::vector<uint8_t> first = tone(440, 20000, 1);
  std::vector<uint8_t> second = tone(880, 50000, 2);
  Decoded alone = decodeAll(first);
  ASSERT_EQ(alone.frames, 20000);

  std::vector<uint8_t> chained = first;
  chained.insert(chained.end(), second.begin(), second.end());
  std::vector<std::vector<uint8_t>> a = splitOggPages(first), b = splitOggPages(second), mixed;
  // Both stream's first pages come first, then the rest alternate.
  for (size_t i = 0; i < std::max(a.size(), b.size()); ++i) {
    if (i < a.size()) mixed.push_back(a[i]);
    if (i < b.size()) mixed.push_back(b[i]);
  }
  for (const std::vector<uint8_t>& file : {chained, joinOggPages(mixed)}) {
    Decoded d = decodeAll(file);
    EXPECT_EQ(d.report.logicalStreams, 2);
    ASSERT_EQ(d.frames, alone.frames);
    EXPECT_EQ(d.samples, alone.samples);
  }
}

// A chain whose second link ends in a page of a third stream that has no headers (found by the
// fuzzer): opened whole, the decoder refused the file for its last link and leaked the headers
// of the second. The first stream plays as it would alone.
TEST(MusicDecoderWaveform, ADamagedLaterLinkOfAChainDoesNotCostTheFirstStream) {
  std::vector<uint8_t> first = tone(440, 20000, 1);
  Decoded alone = decodeAll(first);
  ASSERT_EQ(alone.frames, 20000);
  std::vector<std::vector<uint8_t>> pages = splitOggPages(first), second = splitOggPages(tone(880, 50000, 2));
  ASSERT_GE(second.size(), 3u);
  second.back()[16] = 0xca;  // serial 2 becomes 0xca0002
  pages.insert(pages.end(), second.begin(), second.end());
  Decoded d = decodeAll(joinOggPages(pages));
  EXPECT_EQ(d.report.logicalStreams, 3);
  EXPECT_EQ(d.report.refusal, nullptr) << d.report.refusal;
  ASSERT_EQ(d.frames, alone.frames);
  EXPECT_EQ(d.samples, alone.samples);
}

// A first stream that is not Vorbis is refused, though a Vorbis stream follows it.
TEST(MusicDecoderWaveform, AFirstStreamOfAnotherKindIsRefused) {
  std::vector<std::vector<uint8_t>> pages = splitOggPages(tone(440, 5000, 1));
  std::vector<uint8_t> foreign = pages[0];
  foreign[5] = 0x02 | 0x04;  // its first and last page
  foreign[14] ^= 0x33;
  foreign[28] = 'x';  // "\x01xorbis": no identification header
  pages.insert(pages.begin(), foreign);
  Decoded d = decodeAll(joinOggPages(pages));
  EXPECT_EQ(d.frames, -1);
  ASSERT_NE(d.report.refusal, nullptr);
  EXPECT_THAT(d.report.refusal, testing::HasSubstr("first logical stream is not Vorbis"));
}

void setLastGranule(std::vector<std::vector<uint8_t>>& pages, int64_t granule) {
  for (int i = 0; i < 8; ++i)
    pages.back()[6 + i] = static_cast<uint8_t>(static_cast<uint64_t>(granule) >> (8 * i));
}

// The stated length sizes the sample buffer: beyond the bound the stream is refused before its
// audio is decoded, and a stream stated shorter than its packets is cut at the stated end.
TEST(MusicDecoderWaveform, TheStatedLengthSizesTheBuffer) {
  std::vector<uint8_t> bytes = tone(440, 30000, 1);
  int channels = 0;
  int16_t* samples = nullptr;
  MusicDecodeReport report;
  for (int64_t bound : {int64_t{59999}, int64_t{30000}}) {
    EXPECT_EQ(decodeMusic(bytes.data(), static_cast<int>(bytes.size()), &channels, &samples, &report, bound),
              -1);
    EXPECT_EQ(samples, nullptr);
    ASSERT_NE(report.refusal, nullptr);
    EXPECT_THAT(report.refusal, testing::HasSubstr("longer than the player holds"));
  }
  EXPECT_EQ(decodeMusic(bytes.data(), static_cast<int>(bytes.size()), &channels, &samples, &report, 60000),
            30000);
  memFree(samples);

  std::vector<std::vector<uint8_t>> pages = splitOggPages(bytes);
  setLastGranule(pages, 20000);
  EXPECT_EQ(decodeAll(joinOggPages(pages)).frames, 20000);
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

// Each refusal is one line on standard error naming the file and the reason, and the show
// goes on as without music: no thread, position 0.
TEST_F(StartMusicTest, FailsWithoutStartingAThread) {
  std::vector<uint8_t> original = readFile(foreignFile);
  ASSERT_FALSE(original.empty());
  struct Case {
    const char* what;
    std::vector<uint8_t> bytes;
    const char* reason;
  };
  std::vector<uint8_t> truncated(original.begin(), original.begin() + static_cast<long>(original.size() / 2));
  std::vector<uint8_t> damaged = original;
  damaged[original.size() / 2] ^= 0xff;
  const Case cases[] = {
      {"empty", {}, "it is empty"},
      {"truncated", truncated, "damaged or truncated"},
      {"damaged", damaged, "damaged or truncated"},
      {"not Vorbis", std::vector<uint8_t>(5000, 'x'), "not whole Ogg pages"},
  };
  // Without the file the line names the path it looked for.
  std::filesystem::remove("music.ogg");
  testing::internal::CaptureStderr();
  EXPECT_FALSE(startMusic());
  std::string missing = testing::internal::GetCapturedStderr();
  EXPECT_THAT(missing, testing::StartsWith("show: no music: "));
  EXPECT_THAT(missing, testing::HasSubstr("/music.ogg cannot be read (No such file or directory)"));
  EXPECT_EQ(std::count(missing.begin(), missing.end(), '\n'), 1);
  EXPECT_EQ(musicPlayer.thread, nullptr);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::filesystem::remove("music.ogg");
    writeMusic(c.bytes);
    musicPlayer.thread = nullptr;
    testing::internal::CaptureStderr();
    EXPECT_FALSE(startMusic());
    std::string said = testing::internal::GetCapturedStderr();
    EXPECT_THAT(said, testing::StartsWith("show: music.ogg: "));
    EXPECT_THAT(said, testing::HasSubstr(c.reason));
    EXPECT_THAT(said, testing::EndsWith("; the show goes on without music\n"));
    EXPECT_EQ(std::count(said.begin(), said.end(), '\n'), 1);
    EXPECT_EQ(musicPlayer.thread, nullptr);
    EXPECT_EQ(musicPosition(), 0u);
    EXPECT_TRUE(stopMusic());
  }
  // A directory in the file's place cannot be read either.
  std::filesystem::remove("music.ogg");
  std::filesystem::create_directory("music.ogg");
  testing::internal::CaptureStderr();
  EXPECT_FALSE(startMusic());
  EXPECT_EQ(testing::internal::GetCapturedStderr(),
            "show: music.ogg: it is a directory; the show goes on without music\n");
  EXPECT_EQ(musicPlayer.thread, nullptr);
}

// Opening a named pipe waits for a writer, and a read from one with a silent writer or from a
// device may never end: both are refused before they are opened, with the usual one line.
TEST_F(StartMusicTest, ANamedPipeOrADeviceIsRefusedWithoutOpeningIt) {
  std::filesystem::remove_all("music.ogg");
  ASSERT_EQ(mkfifo("music.ogg", 0600), 0) << std::strerror(errno);
  testing::internal::CaptureStderr();
  EXPECT_FALSE(startMusic());
  EXPECT_EQ(testing::internal::GetCapturedStderr(),
            "show: music.ogg: it is a named pipe, not a regular file; the show goes on without music\n");
  EXPECT_EQ(musicPlayer.thread, nullptr);
  std::filesystem::remove("music.ogg");
  testing::internal::CaptureStderr();
  EXPECT_FALSE(startMusicFrom("/dev/zero"));
  EXPECT_EQ(testing::internal::GetCapturedStderr(),
            "show: /dev/zero: it is a device, not a regular file; the show goes on without music\n");
  EXPECT_EQ(musicPlayer.thread, nullptr);
}

// The size is checked before the file is read: a sparse file one byte past the bound costs
// no disk and is refused with its size; one at the bound is read and refused as foreign bytes.
TEST_F(StartMusicTest, AFileLargerThanTheBoundIsNotRead) {
  for (long size : {static_cast<long>(maxMusicFileBytes) + 1, 3L << 30}) {
    SCOPED_TRACE(size);
    std::filesystem::remove("music.ogg");
    writeMusic({'O', 'g', 'g', 'S'});
    std::filesystem::resize_file("music.ogg", static_cast<uintmax_t>(size));
    musicPlayer.thread = nullptr;
    testing::internal::CaptureStderr();
    EXPECT_FALSE(startMusic());
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              "show: music.ogg: " + std::to_string(size) +
                  " bytes is larger than the 256 MiB the player reads; the show goes on without music\n");
    EXPECT_EQ(musicPlayer.thread, nullptr);
  }
}

}  // namespace

namespace {

// A device takes at most eight channels; a stream of more was opened and failed as if there
// were no device at all. Its count is the reason given instead.
TEST_F(StartMusicTest, AStreamOfMoreChannelsThanADeviceTakesIsRefusedWithItsCount) {
  for (int channels : {9, 255}) {
    SCOPED_TRACE(channels);
    std::vector<double> tones(static_cast<size_t>(channels), 440.0);
    std::vector<uint8_t> file = encodeVorbis(sineWaves(tones, 44100, 4410, 0.2f), channels, 44100, 7);
    ASSERT_FALSE(file.empty());
    std::filesystem::remove("music.ogg");
    writeMusic(file);
    musicPlayer.thread = nullptr;
    testing::internal::CaptureStderr();
    EXPECT_FALSE(startMusic());
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              "show: music.ogg: its stream has " + std::to_string(channels) +
                  " channels; the player plays 1 to 8; the show goes on without music\n");
    EXPECT_EQ(musicPlayer.thread, nullptr);
  }
}

}  // namespace
