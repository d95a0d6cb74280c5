// wave_out_test.cpp — built for Windows and run under Wine on a wave-out device with a clock of
// its own (tests/platform/win32/with_pulse_sink.sh gives Wine a PulseAudio null sink, which
// consumes at real time whatever the load): the device's position against the frames it was
// given and the time it had, and the show time the music player reads from it. The same tests
// run on the silent device that stands in where Wine has no sound driver.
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

// A stereo device on a queue of the calling thread, once it has said it is open.
void openStereoDevice(PlatformAudioQueue** queue, PlatformAudioDevice** device) {
  *queue = platformCreateAudioQueue();
  ASSERT_NE(*queue, nullptr);
  *device = platformOpenAudioDevice(2, *queue);
  ASSERT_NE(*device, nullptr);
  PlatformAudioMessage message = {};
  ASSERT_TRUE(waitForMessage(*queue, &message, platformAudioOpened));
}

// The music player started from music.ogg in the working directory, its device published.
void startMusicOnTheDevice() {
  ASSERT_TRUE(startMusic()) << "music.ogg in the working directory";
  const Clock::time_point start = Clock::now();
  while (!musicPlayer.device.load() && secondsBetween(start, Clock::now()) < 10)
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  ASSERT_NE(musicPlayer.device.load(), nullptr);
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
  PlatformAudioQueue* queue = nullptr;
  PlatformAudioDevice* device = nullptr;
  ASSERT_NO_FATAL_FAILURE(openStereoDevice(&queue, &device));
  PlatformAudioMessage message = {};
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

// Every done message waiting now, without waiting for more: the buffers they name, in order.
std::vector<const PlatformAudioBuffer*> doneNow(PlatformAudioQueue* queue) {
  std::vector<const PlatformAudioBuffer*> done;
  PlatformAudioMessage message = {};
  while (platformPeekAudioMessage(queue, &message))
    if (message.kind == platformAudioDone) done.push_back(message.buffer);
  return done;
}

// Waits up to five seconds for the position to pass `frames`; the position then.
uint32_t waitForPosition(PlatformAudioDevice* device, uint32_t frames) {
  const Clock::time_point start = Clock::now();
  uint32_t position = platformAudioPosition(device);
  while (position <= frames && secondsBetween(start, Clock::now()) < 5) {
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
    position = platformAudioPosition(device);
  }
  return position;
}

// A seek resets the device and refills it at once: every buffer it held must be reported done
// by the time the reset returns (later done messages would refill the music player's ring a
// second time), none of them again afterwards, the position must start at 0 again, and the
// device must play on as it was, playing or paused.
TEST(WaveOutDevice, AResetReportsEveryBufferDoneBeforeItReturnsAndKeepsPlayingOrPaused) {
  constexpr uint32_t period = 4096;  // 93 ms
  constexpr int buffers = 48;
  std::vector<int16_t> samples(2 * period * buffers);
  for (size_t i = 0; i < samples.size() / 2; ++i)
    samples[2 * i] = samples[2 * i + 1] = (i / 50) % 2 ? 800 : -800;
  std::vector<PlatformAudioBuffer> written(buffers);
  for (int i = 0; i < buffers; ++i) written[i] = {samples.data() + 2 * period * i, period * 4};

  PlatformAudioQueue* queue = nullptr;
  PlatformAudioDevice* device = nullptr;
  ASSERT_NO_FATAL_FAILURE(openStereoDevice(&queue, &device));
  PlatformAudioMessage message = {};

  // Sixteen buffers (1.5 s) queued; reset once the first has been heard.
  for (int i = 0; i < 16; ++i) ASSERT_TRUE(platformWriteAudio(device, &written[i]));
  ASSERT_GT(waitForPosition(device, period / 2), period / 2) << "the device did not start playing";
  std::vector<const PlatformAudioBuffer*> done = doneNow(queue);
  ASSERT_LT(done.size(), 16u) << "the sixteen buffers played before the reset";
  platformResetAudio(device);
  std::vector<const PlatformAudioBuffer*> dropped = doneNow(queue);
  done.insert(done.end(), dropped.begin(), dropped.end());
  ASSERT_EQ(done.size(), 16u) << "not every buffer was reported done as the reset returned";
  for (int i = 0; i < 16; ++i) EXPECT_EQ(done[i], &written[i]) << "in the order written";
  EXPECT_EQ(platformAudioPosition(device), 0u) << "the position after a reset";
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  EXPECT_TRUE(doneNow(queue).empty()) << "a dropped buffer was reported done a second time";
  EXPECT_EQ(platformAudioPosition(device), 0u) << "nothing was written since the reset";

  // Playing as before: what is written now is heard from position 0 on.
  for (int i = 16; i < 24; ++i) ASSERT_TRUE(platformWriteAudio(device, &written[i]));
  EXPECT_GT(waitForPosition(device, period), period) << "the device stopped at the reset";
  EXPECT_LT(platformAudioPosition(device), 8 * period);

  // Paused, a reset keeps it paused: nothing written afterwards is heard until it restarts.
  platformPauseAudio(device);
  platformResetAudio(device);
  dropped = doneNow(queue);
  ASSERT_EQ(dropped.size(), 8u) << "the eight buffers written after the first reset, played or dropped";
  for (int i = 0; i < 8; ++i) EXPECT_EQ(dropped[i], &written[16 + i]) << "in the order written";
  for (int i = 24; i < 32; ++i) ASSERT_TRUE(platformWriteAudio(device, &written[i]));
  std::this_thread::sleep_for(std::chrono::milliseconds(500));
  EXPECT_EQ(platformAudioPosition(device), 0u) << "a paused device played after a reset";
  EXPECT_TRUE(doneNow(queue).empty()) << "a paused device finished a buffer";
  platformRestartAudio(device);
  EXPECT_GT(waitForPosition(device, period), period) << "the device did not play on when restarted";

  platformCloseAudioDevice(device);
  int closedDone = 0;
  bool closed = false;
  while (!closed && platformPeekAudioMessage(queue, &message)) {
    if (message.kind == platformAudioDone) ++closedDone;
    closed = message.kind == platformAudioClosed;
  }
  if (!closed) closed = waitForMessage(queue, &message, platformAudioClosed);
  EXPECT_TRUE(closed);
  EXPECT_EQ(closedDone, 8) << "each of the last eight buffers reported done once before the close";
  platformDestroyAudioQueue(queue);
}

// The music player on the device, as the player runs it: music.ogg from the working directory,
// held at 0 until resumed (loading does not count), then show time at 138 beats a minute of
// the device's clock, never ahead of the time the device had to play it.
TEST(WaveOutShowClock, ShowTimeFollowsTheDevicesPosition) {
  ASSERT_NO_FATAL_FAILURE(startMusicOnTheDevice());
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

// Seeking and pausing the music on the device, as show-preview does: a seek lands on the asked
// frame and plays on from there at the device's pace, a pause holds the position, a seek while
// paused stays paused at its frame, and a resume plays on.
TEST(WaveOutShowClock, ASeekPlaysFromTheAskedFrameAndAPauseHoldsThePosition) {
  ASSERT_NO_FATAL_FAILURE(startMusicOnTheDevice());
  resumeMusic();
  std::this_thread::sleep_for(std::chrono::milliseconds(500));

  constexpr uint32_t later = 44100 * 40;  // into the middle of the music
  const Clock::time_point beforeSeek = Clock::now();
  ASSERT_TRUE(seekMusic(later));
  const uint32_t landed = musicPosition();
  EXPECT_GE(landed, later);
  EXPECT_LT(landed, later + static_cast<uint32_t>(leadSeconds * sampleRate)) << "it played on from elsewhere";
  std::this_thread::sleep_for(std::chrono::milliseconds(1500));
  const uint32_t afterPlaying = musicPosition();
  const double played = (afterPlaying - later) / sampleRate;
  const double wall = secondsBetween(beforeSeek, Clock::now());
  std::printf("1.5 s after a seek the music had played %.3f s from the asked frame (%.3f s of wall time)\n",
              played, wall);
  EXPECT_LE(played, wall + leadSeconds) << "faster than real time: the old place still played";
  EXPECT_GE(played, 0.25 * 1.5) << "the music did not play on after the seek";

  pauseMusic();
  std::this_thread::sleep_for(std::chrono::milliseconds(200));
  const uint32_t paused = musicPosition();
  std::this_thread::sleep_for(std::chrono::milliseconds(500));
  EXPECT_EQ(musicPosition(), paused) << "the position moved while paused";

  constexpr uint32_t earlier = 44100 * 5;
  ASSERT_TRUE(seekMusic(earlier));
  std::this_thread::sleep_for(std::chrono::milliseconds(500));
  EXPECT_EQ(musicPosition(), earlier) << "a seek while paused stays paused at its frame";

  resumeMusic();
  std::this_thread::sleep_for(std::chrono::milliseconds(1000));
  const uint32_t resumed = musicPosition();
  EXPECT_GT(resumed, earlier + static_cast<uint32_t>(0.25 * sampleRate)) << "the music did not play on";
  EXPECT_LT(resumed, earlier + static_cast<uint32_t>((1.0 + 0.5 + leadSeconds) * sampleRate));
  EXPECT_TRUE(stopMusic());
}

}  // namespace
