// wave_out_test.cpp — built for Windows and run under Wine on a wave-out device with a clock of
// its own (tests/platform/win32/with_pulse_sink.sh gives Wine a PulseAudio null sink, which
// consumes at real time whatever the load): the device's position against the frames it was
// given and the time it had, and the show time the music player reads from it.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <thread>
#include <vector>

#include "audio/music_player.h"
#include "audio/show_clock.h"
#include "platform/platform.h"
#include "tests/audio/line_fit.h"

namespace {

using Clock = std::chrono::steady_clock;

constexpr double sampleRate = 44100.0;
constexpr double beatsPerSecond = 138.0 / 60.0;
// How far ahead of the sound leaving the sink the position may be: Wine counts what it has
// handed to PulseAudio (a few of its 10-ms periods, the null sink's latency above them).
constexpr double leadSeconds = 0.25;

double secondsBetween(Clock::time_point from, Clock::time_point to) {
  return std::chrono::duration<double>(to - from).count();
}

bool waitForMessage(PlatformAudioQueue* queue, PlatformAudioMessage* message, uint32_t kind) {
  for (int i = 0; i < 1000; ++i) {
    if (platformWaitAudioMessage(queue, 10) && platformPeekAudioMessage(queue, message)) {
      if (message->kind == kind) return true;
    }
  }
  return false;
}

// A known stretch of two seconds, in buffers of 1024 frames as the device is fed: the position
// counts up to exactly its length and stops there, and a device with a real clock takes the
// stretch's own time for it. A device that takes samples as fast as Wine's audio thread hands
// them over (ALSA's null device) reaches the end at once: the wall time only bounds from below,
// where it does not depend on the load.
TEST(WaveOutDevice, AKnownStretchPlaysInItsOwnTimeAndThePositionStopsAtItsLength) {
  constexpr uint32_t period = 1024;
  constexpr int buffers = 86;  // 88064 frames, just under 2 s
  constexpr uint32_t stretch = period * buffers;
  PlatformAudioQueue* queue = platformCreateAudioQueue();
  ASSERT_NE(queue, nullptr);
  PlatformAudioDevice* device = platformOpenAudioDevice(2, queue);
  ASSERT_NE(device, nullptr);
  PlatformAudioMessage message = {};
  ASSERT_TRUE(waitForMessage(queue, &message, platformAudioOpened));
  EXPECT_EQ(platformAudioPosition(device), 0u) << "nothing written yet";

  // A quiet tone, so that the sink has something other than silence to play.
  std::vector<int16_t> samples(2 * stretch);
  for (uint32_t i = 0; i < stretch; ++i) samples[2 * i] = samples[2 * i + 1] = (i / 50) % 2 ? 800 : -800;
  std::vector<PlatformAudioBuffer> written(buffers);
  int next = 0, done = 0;
  // At most 16 buffers (0.37 s) ahead, as the music player keeps its ring.
  auto feed = [&] {
    while (next < buffers && next - done < 16) {
      written[next] = {samples.data() + 2 * period * next, period * 4};
      ASSERT_TRUE(platformWriteAudio(device, &written[next]));
      ++next;
    }
  };
  const Clock::time_point beforeWrite = Clock::now();
  feed();
  uint32_t last = 0;
  double worstLead = -1e9;
  Clock::time_point reachedEnd = {};
  for (;;) {
    while (platformPeekAudioMessage(queue, &message)) {
      if (message.kind == platformAudioDone) {
        EXPECT_EQ(message.buffer, &written[done]) << "in the order written";
        ++done;
      }
    }
    feed();
    const uint32_t position = platformAudioPosition(device);
    const Clock::time_point afterRead = Clock::now();
    EXPECT_GE(position, last) << "never backwards";
    EXPECT_LE(position, stretch) << "beyond what it was given";
    worstLead = std::max(worstLead, position / sampleRate - secondsBetween(beforeWrite, afterRead));
    last = position;
    if (position == stretch) {
      reachedEnd = afterRead;
      break;
    }
    if (secondsBetween(beforeWrite, afterRead) > 30) break;
    platformWaitAudioMessage(queue, 5);
  }
  std::printf(
      "the stretch of %u frames (%.3f s) reached its end after %.3f s; the position led the wall "
      "clock by at most %.3f s\n",
      stretch, stretch / sampleRate, secondsBetween(beforeWrite, reachedEnd), worstLead);
  ASSERT_EQ(last, stretch) << "the position did not reach the stretch's end within 30 s";
  EXPECT_LE(worstLead, leadSeconds) << "the device played faster than real time";
  EXPECT_GE(secondsBetween(beforeWrite, reachedEnd), stretch / sampleRate - leadSeconds);
  // Run dry, it stays at what it was given.
  std::this_thread::sleep_for(std::chrono::milliseconds(500));
  EXPECT_EQ(platformAudioPosition(device), stretch);
  while (done < buffers && waitForMessage(queue, &message, platformAudioDone)) ++done;
  EXPECT_EQ(done, buffers);

  platformCloseAudioDevice(device);
  EXPECT_TRUE(waitForMessage(queue, &message, platformAudioClosed));
  platformDestroyAudioQueue(queue);
}

// The music player on the device, as the player runs it: music.ogg from the working directory,
// held at 0 until resumed (loading does not count), then show time at 138 beats a minute of
// the device's clock, never ahead of the time the device had to play it.
TEST(WaveOutShowClock, ShowTimeFollowsTheDevicesPosition) {
  ASSERT_TRUE(startMusic()) << "music.ogg in the working directory";
  Clock::time_point start = Clock::now();
  while (!musicPlayer.device.load() && secondsBetween(start, Clock::now()) < 10)
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  ASSERT_NE(musicPlayer.device.load(), nullptr);
  std::this_thread::sleep_for(std::chrono::milliseconds(500));
  EXPECT_EQ(showTimeFromSamples(musicPosition()), 0.0f) << "paused until resumed";

  const Clock::time_point beforeResume = Clock::now();
  resumeMusic();
  std::vector<double> seconds, beats;
  float last = 0;
  double worstLead = -1e9;
  while (secondsBetween(beforeResume, Clock::now()) < 6.0) {
    const float t = showTimeFromSamples(musicPosition());
    const Clock::time_point afterRead = Clock::now();
    const double wall = secondsBetween(beforeResume, afterRead);
    EXPECT_GE(t, last) << "never backwards";
    last = t;
    worstLead = std::max(worstLead, t / beatsPerSecond - wall);
    if (wall > 1.0) {
      seconds.push_back(wall);
      beats.push_back(t);
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(16));
  }
  const double slope = fittedSlope(seconds, beats);
  std::printf(
      "show time advanced at %.4f beats per second of wall time (138 a minute is %.4f); it led "
      "the wall clock by at most %.3f s\n",
      slope, beatsPerSecond, worstLead);
  EXPECT_LE(worstLead, leadSeconds) << "show time ran ahead of the device's real-time clock";
  // The sink keeps real time; Wine's audio thread follows it, so the rate is 138 a minute to a
  // few per cent unless that thread is starved (then slower, never faster).
  EXPECT_LE(slope, 1.05 * beatsPerSecond);
  EXPECT_GE(slope, 0.25 * beatsPerSecond);
  EXPECT_TRUE(stopMusic());
}

}  // namespace
