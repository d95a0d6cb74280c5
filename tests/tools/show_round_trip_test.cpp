// show_round_trip_test.cpp — show text to streams to text to streams, for the built-in show
// and for a small show that uses every corner of the format.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <random>

#include "tests/tools/test_files.h"
#include "tools/showc/float_text.h"
#include "tools/showc/show_stream_writer.h"
#include "tools/showc/show_text_reader.h"
#include "tools/showc/stream_files.h"
#include "tools/showdump/show_stream_reader.h"
#include "tools/showdump/show_text_writer.h"

namespace {

void expectSameStreams(const ShowStreams& a, const ShowStreams& b) {
  EXPECT_EQ(a.records, b.records);
  EXPECT_EQ(a.values, b.values);
  EXPECT_EQ(a.imageSizes, b.imageSizes);
  EXPECT_EQ(a.png, b.png);
}

// Streams -> text (with the pictures written beside it) -> streams; returns the text.
std::string dumpAndRecompile(const ShowStreams& streams, const ScratchDir& dir, ShowStreams& again) {
  ShowModel model = readShowStreams(streams);
  for (size_t a = 0; a < model.imageArrays.size(); ++a)
    for (size_t l = 0; l < model.imageArrays[a].layers.size(); ++l)
      writeBinaryFile(dir.file(imageFileName(a, l)), model.imageArrays[a].layers[l]);
  std::string text = writeShowText(model);
  again = writeShowStreams(readShowText(text, "dump.txt", dir.path.string()));
  return text;
}

TEST(ShowRoundTrip, BuiltInShowRoundTripsThroughTheDumper) {
  ShowStreams first = writeShowStreams(readShowText(readTextFile(SHOW_TEXT_FILE), "show.txt", SHOW_CARD_DIR));
  ScratchDir dir("show_round_trip");
  ShowStreams second, third;
  std::string text = dumpAndRecompile(first, dir, second);
  expectSameStreams(first, second);
  // The dumped text is a fixed point: dumping its streams again gives the same text.
  EXPECT_EQ(dumpAndRecompile(second, dir, third), text);
  expectSameStreams(second, third);
}

TEST(ShowRoundTrip, EmbeddedStreamsAreTheCompiledShowText) {
  ShowStreams compiled =
      writeShowStreams(readShowText(readTextFile(SHOW_TEXT_FILE), "show.txt", SHOW_CARD_DIR));
  expectSameStreams(compiled, builtinStreams());
}

// Clips out of time order, an empty track, a 16-float parameter, Hermite flags, codes without
// a word, a node without links, two arrays of two layers.
const char* const cornerShow = R"(# every corner of the format
param 0 pos 3 = 1 2 3
param 1 16 = 0 1 2 3 4 5 6 7 8 9 10 11 12 13 14 15
param 2 1 = -0.5
node 0 end 251 259 replace linear
node 1 raymarch 0 35 replace linear
  link particles 0
  link mesh 0
  link 9 65535
clip 2 10 30 7 hermite
  track pos
    key 0 flags 2 = 1 1 1
    key 0.25 flags 3 = 2 2 2
    key 1e+3 = 3 3 3
  track 1
clip 3 -4.5 0.5 multiply 9
  track 2
    key -1 = 5
  track 1
    key 2 = 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 -0
images 0 = a.png b.png
images 1 = b.png a.png
)";

TEST(ShowRoundTrip, EveryCornerOfTheFormatSurvives) {
  ScratchDir dir("show_corners");
  std::vector<uint8_t> png = tinyPng();
  writeBinaryFile(dir.file("a.png"), png);
  png.push_back(0);  // a different file, still a PNG by its signature
  writeBinaryFile(dir.file("b.png"), png);
  ShowStreams first = writeShowStreams(readShowText(cornerShow, "corners.txt", dir.path.string()));
  ShowModel model = readShowStreams(first);
  ASSERT_EQ(model.clips.size(), 4u);
  EXPECT_EQ(model.clips[2].blendMode, 7);
  EXPECT_EQ(model.clips[3].interpolation, 9);
  EXPECT_FLOAT_EQ(model.clips[3].start, -4.5f);
  EXPECT_EQ(model.clips[2].tracks[0].keys[1].flags, 3);
  EXPECT_EQ(model.clips[2].tracks[1].keys.size(), 0u);
  EXPECT_TRUE(std::signbit(model.clips[3].tracks[1].keys[0].values[15]));
  EXPECT_EQ(model.clips[1].links[1].kind, 5);  // mesh
  EXPECT_EQ(model.clips[1].links[2].value, 65535);
  ASSERT_EQ(model.imageArrays.size(), 2u);
  EXPECT_EQ(model.imageArrays[1].layers[0].size(), png.size());
  ShowStreams second;
  dumpAndRecompile(first, dir, second);
  expectSameStreams(first, second);
}

TEST(ShowRoundTrip, FloatTextReadsBackToTheSameBits) {
  struct Case {
    float value;
    const char* text;
  };
  const Case cases[] = {{0.1f, "0.1"},     {1000.0f, "1000"}, {-0.0f, "-0"},
                        {0.0f, "0"},       {60.0f, "60"},     {-23.6f, "-23.6"},
                        {7.229f, "7.229"}, {1e-7f, "1e-07"},  {3e20f, "3e+20"}};
  for (const Case& c : cases) EXPECT_EQ(floatText(c.value), c.text);
  std::mt19937 random(7);
  for (int i = 0; i < 20000; ++i) {
    uint32_t bits = random();
    float value;
    std::memcpy(&value, &bits, sizeof value);
    if (!std::isfinite(value)) continue;
    float back = std::strtof(floatText(value).c_str(), nullptr);
    ASSERT_EQ(std::memcmp(&back, &value, sizeof value), 0) << floatText(value);
  }
}

TEST(ShowRoundTrip, StartDeltasLandExactlyWhereTheyCan) {
  float delta = 0.0f;
  EXPECT_FALSE(reachingDelta(232.0f, 0.7234f, delta));  // 232 + d lands on multiples of 2^-16 there
  ASSERT_TRUE(reachingDelta(232.0f, 0.72340393f, delta));
  EXPECT_EQ(232.0f + delta, 0.72340393f);
  std::mt19937 random(3);
  std::uniform_real_distribution<float> beats(0.0f, 400.0f);
  for (int i = 0; i < 10000; ++i) {
    float from = beats(random), target = std::round(beats(random) * 1000.0f) / 1000.0f;
    bool reached = reachingDelta(from, target, delta);
    if (reached) {
      EXPECT_EQ(from + delta, target);
    }
    // Within a factor of two the difference is exact, so the sum always lands.
    if (target >= from / 2 && target <= from * 2) {
      EXPECT_TRUE(reached) << from << " " << target;
    }
  }
}

}  // namespace
