// soundtrack_test.cpp — the rendered music.ogg: its format, its levels and its tempo.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <vector>

#include "audio/music_decoder.h"
#include "core/memory.h"
#include "tests/audio/line_fit.h"

#ifndef SHOW_MUSIC_FILE
#error "SHOW_MUSIC_FILE names the rendered soundtrack"
#endif

namespace {

const double secondsPerBeat = 60.0 / 138.0;

struct Soundtrack {
  std::vector<uint8_t> bytes;
  int channels = 0;
  int frames = 0;
  int16_t* samples = nullptr;
  MusicDecodeReport report;
};

// Decoded once for every test of the file.
const Soundtrack& soundtrack() {
  static Soundtrack decoded = [] {
    Soundtrack s;
    std::ifstream in(SHOW_MUSIC_FILE, std::ios::binary);
    s.bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    s.frames =
        decodeMusic(s.bytes.data(), static_cast<int>(s.bytes.size()), &s.channels, &s.samples, &s.report);
    return s;
  }();
  return decoded;
}

TEST(Soundtrack, IsStereoAt44100HzAndAtLeastTwoMinutesLong) {
  const Soundtrack& s = soundtrack();
  ASSERT_GT(s.frames, 0) << SHOW_MUSIC_FILE;
  EXPECT_EQ(s.report.sampleRate, 44100);
  EXPECT_EQ(s.report.logicalStreams, 1);
  EXPECT_EQ(s.channels, 2);
  EXPECT_GE(s.frames, 120 * 44100);
  // The show ends at beat 251; the music must last at least that long.
  EXPECT_GT(s.frames, 251 * secondsPerBeat * 44100);
}

TEST(Soundtrack, NeverClipsAndStartsAndEndsInSilence) {
  const Soundtrack& s = soundtrack();
  ASSERT_GT(s.frames, 44100);
  int loudest = 0;
  for (long i = 0; i < static_cast<long>(s.frames) * s.channels; ++i) {
    loudest = std::max(loudest, std::abs(static_cast<int>(s.samples[i])));
  }
  EXPECT_LT(loudest, 32767);
  EXPECT_GT(loudest, 16000);  // and is not timid either
  for (int c = 0; c < 2; ++c) {
    EXPECT_LT(std::abs(s.samples[c]), 200) << "a click at the start";
    EXPECT_LT(std::abs(s.samples[2 * (s.frames - 1) + c]), 200) << "a click at the end";
  }
}

// A kick is the loudest struck event of the low band. Its onset is where the band's envelope
// first climbs past half of the kick's peak; peaks are at most one per eighth note.
std::vector<double> kickOnsets(const Soundtrack& s) {
  const int hop = 64;
  // Two cascaded two-pole low-passes near 200 Hz keep the kick, its attack included.
  const double w = 2.0 * 3.14159265358979 * 200.0 / 44100.0;
  const double alpha = std::sin(w) / (2.0 * 0.7071);
  const double b0 = (1 - std::cos(w)) / 2 / (1 + alpha), b1 = (1 - std::cos(w)) / (1 + alpha), b2 = b0;
  const double a1 = -2 * std::cos(w) / (1 + alpha), a2 = (1 - alpha) / (1 + alpha);
  const double release = std::exp(-1.0 / (0.02 * 44100));
  double x1[2] = {}, x2[2] = {}, y1[2] = {}, y2[2] = {};
  std::vector<double> envelope;
  double follower = 0, hopPeak = 0;
  for (int i = 0; i < s.frames; ++i) {
    double x = (s.samples[2 * i] + s.samples[2 * i + 1]) / 65536.0;
    for (int stage = 0; stage < 2; ++stage) {
      double y = b0 * x + b1 * x1[stage] + b2 * x2[stage] - a1 * y1[stage] - a2 * y2[stage];
      x2[stage] = x1[stage];
      x1[stage] = x;
      y2[stage] = y1[stage];
      y1[stage] = y;
      x = y;
    }
    follower = std::max(std::abs(x), follower * release);
    hopPeak = std::max(hopPeak, follower);
    if ((i + 1) % hop == 0) {
      envelope.push_back(hopPeak);
      hopPeak = 0;
    }
  }
  double loudest = *std::max_element(envelope.begin(), envelope.end());
  const long window = static_cast<long>(secondsPerBeat / 2 * 44100 / hop);
  const long count = static_cast<long>(envelope.size());
  std::vector<double> onsets;
  for (long k = 0; k < count; ++k) {
    if (envelope[k] < 0.3 * loudest) continue;
    bool peak = true;
    for (long j = std::max(0L, k - window); j <= std::min(count - 1, k + window) && peak; ++j) {
      if (envelope[j] > envelope[k] || (envelope[j] == envelope[k] && j < k)) peak = false;
    }
    if (!peak) continue;
    long start = k;
    while (start > 0 && k - start < window && envelope[start - 1] > 0.5 * envelope[k]) --start;
    // A kick is struck: the band jumps by a good part of the peak within 10 ms of the onset.
    // Swelling notes of the bass climb far more slowly.
    long before = start - static_cast<long>(0.01 * 44100 / hop);
    if (before >= 0 && envelope[start] - envelope[before] < 0.15 * envelope[k]) continue;
    onsets.push_back((start * hop) / 44100.0);
  }
  return onsets;
}

TEST(Soundtrack, KicksLandOnTheBeatGridAt138BeatsPerMinute) {
  const Soundtrack& s = soundtrack();
  ASSERT_GT(s.frames, 0);
  std::vector<double> onsets = kickOnsets(s);
  ASSERT_GT(onsets.size(), 100u);
  const double tolerance = 0.01;  // seconds
  std::vector<int> beatsHit;
  std::vector<double> onGridTimes, onGridBeats;
  for (double t : onsets) {
    double beat = std::round(t / secondsPerBeat);
    if (std::abs(t - beat * secondsPerBeat) < tolerance) {
      beatsHit.push_back(static_cast<int>(beat));
      onGridTimes.push_back(t);
      onGridBeats.push_back(beat);
    }
  }
  std::printf("%zu of %zu kick onsets on the beat grid\n", beatsHit.size(), onsets.size());
  EXPECT_GE(static_cast<double>(beatsHit.size()), 0.9 * onsets.size()) << "onsets off the beat grid";
  // Four on the floor through most of the show's 251 beats.
  EXPECT_GE(beatsHit.size(), 170u);
  // The grid's spacing, fitted over every kick, is 60/138 s.
  double spacing = fittedSlope(onGridBeats, onGridTimes);
  EXPECT_NEAR(spacing, secondsPerBeat, secondsPerBeat * 0.001);
}

TEST(Soundtrack, SectionsChangeWhereTheShowsScenesDo) {
  const Soundtrack& s = soundtrack();
  ASSERT_GT(s.frames, 0);
  // The beat comes in with the first scene change, drives every scene after it, rests
  // through the breakdown and returns with the drop.
  std::vector<double> onsets = kickOnsets(s);
  ASSERT_FALSE(onsets.empty());
  auto kicksBetween = [&](double fromBeat, double toBeat) {
    int count = 0;
    for (double t : onsets) {
      double beat = t / secondsPerBeat;
      bool onGrid = std::abs(t - std::round(beat) * secondsPerBeat) < 0.01;
      count += onGrid && beat >= fromBeat - 0.5 && beat < toBeat - 0.5;
    }
    return count;
  };
  EXPECT_NEAR(onsets.front() / secondsPerBeat, 35.0, 0.05);
  EXPECT_EQ(kicksBetween(99, 115), 0);
  const double driven[][2] = {{35, 74}, {74, 99}, {115, 147}, {147, 179}, {179, 211}, {211, 235}};
  for (const auto& scene : driven) {
    std::printf("beats %g-%g: %d kicks\n", scene[0], scene[1], kicksBetween(scene[0], scene[1]));
    EXPECT_GE(kicksBetween(scene[0], scene[1]), 0.9 * (scene[1] - scene[0]))
        << "beats " << scene[0] << "-" << scene[1];
  }
  // The loudness of every section: the breakdown drops, the rise and drops lift.
  auto loudness = [&](double fromBeat, double toBeat) {
    long from = static_cast<long>(fromBeat * secondsPerBeat * 44100),
         to = static_cast<long>(toBeat * secondsPerBeat * 44100);
    double sum = 0;
    for (long i = 2 * from; i < 2 * to; ++i) sum += static_cast<double>(s.samples[i]) * s.samples[i];
    return 10.0 * std::log10(sum / (2.0 * (to - from)) / (32768.0 * 32768.0));
  };
  double intro = loudness(0, 35), rise = loudness(35, 74), breakdown = loudness(99, 115),
         drop = loudness(115, 147);
  double tail = loudness(262, 279);
  EXPECT_GT(rise, intro + 3);
  EXPECT_GT(drop, breakdown + 2);
  EXPECT_LT(tail, drop - 6);
}

}  // namespace
