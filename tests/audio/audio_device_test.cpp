// audio_device_test.cpp — the SDL2 audio device, the silent device that stands in for a missing
// one, and the music player on SDL's dummy driver, in real time.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "audio/music_file.h"
#include "audio/music_player.h"
#include "audio/show_clock.h"
#include "tests/audio/line_fit.h"

#ifndef SHOW_MUSIC_FILE
#error "SHOW_MUSIC_FILE names the rendered soundtrack"
#endif

namespace {

using Clock = std::chrono::steady_clock;

double secondsSince(Clock::time_point start) {
  return std::chrono::duration<double>(Clock::now() - start).count();
}

// Both devices the platform opens without sound hardware: SDL's dummy driver, and the silent
// device that stands in where no driver opens at all.
class AudioDeviceTest : public ::testing::TestWithParam<const char*> {
 protected:
  void SetUp() override { setenv("SDL_AUDIODRIVER", GetParam(), 1); }
};

bool waitForMessage(PlatformAudioQueue* queue, PlatformAudioMessage* message, uint32_t kind) {
  for (int i = 0; i < 500; ++i) {
    if (platformWaitAudioMessage(queue, 8) && platformPeekAudioMessage(queue, message)) {
      if (message->kind == kind) return true;
    }
  }
  return false;
}

TEST_P(AudioDeviceTest, PlaysBuffersInOrderAndReportsEach) {
  PlatformAudioQueue* queue = platformCreateAudioQueue();
  ASSERT_NE(queue, nullptr);
  PlatformAudioDevice* device = platformOpenAudioDevice(2, queue);
  ASSERT_NE(device, nullptr);
  PlatformAudioMessage message = {};
  ASSERT_TRUE(platformPeekAudioMessage(queue, &message));
  EXPECT_EQ(message.kind, platformAudioOpened);

  std::vector<int16_t> samples(2 * 4410 * 3, 0);  // three buffers of 0.1 s
  PlatformAudioBuffer buffers[3];
  for (int i = 0; i < 3; ++i) {
    buffers[i] = {samples.data() + 2 * 4410 * i, 4410 * 4};
    EXPECT_TRUE(platformWriteAudio(device, &buffers[i]));
  }
  for (int i = 0; i < 3; ++i) {
    ASSERT_TRUE(waitForMessage(queue, &message, platformAudioDone)) << "buffer " << i;
    EXPECT_EQ(message.buffer, &buffers[i]);
  }
  // Starved, the device stops counting at what it was given.
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  EXPECT_EQ(platformAudioPosition(device), 3u * 4410);

  platformResetAudio(device);
  EXPECT_EQ(platformAudioPosition(device), 0u);
  platformCloseAudioDevice(device);
  EXPECT_TRUE(waitForMessage(queue, &message, platformAudioClosed));
  platformDestroyAudioQueue(queue);
}

TEST_P(AudioDeviceTest, PauseHoldsThePositionAndResetReturnsBuffers) {
  PlatformAudioQueue* queue = platformCreateAudioQueue();
  PlatformAudioDevice* device = platformOpenAudioDevice(1, queue);
  ASSERT_NE(device, nullptr);
  std::vector<int16_t> samples(44100, 0);
  PlatformAudioBuffer buffer = {samples.data(), 44100 * 2};
  platformWriteAudio(device, &buffer);
  std::this_thread::sleep_for(std::chrono::milliseconds(200));
  platformPauseAudio(device);
  uint32_t held = platformAudioPosition(device);
  EXPECT_GT(held, 0u);
  std::this_thread::sleep_for(std::chrono::milliseconds(150));
  EXPECT_EQ(platformAudioPosition(device), held);
  platformRestartAudio(device);
  std::this_thread::sleep_for(std::chrono::milliseconds(150));
  EXPECT_GT(platformAudioPosition(device), held);

  platformResetAudio(device);
  PlatformAudioMessage message = {};
  ASSERT_TRUE(waitForMessage(queue, &message, platformAudioDone));
  EXPECT_EQ(message.buffer, &buffer);
  EXPECT_EQ(platformAudioPosition(device), 0u);
  platformCloseAudioDevice(device);
  platformDestroyAudioQueue(queue);
}

// The position against what the device itself consumed, as its done messages tell. A buffer
// is done once the device has taken it, and a device takes at most one 1024-frame period
// ahead of what it plays; so what it has played lies within a period below the frames
// reported done (or within the buffer it is in). The position is never ahead of that, and at
// most one period behind it. Buffers of one period keep the bounds tight; nothing here
// depends on how busy the machine is, because the dummy driver, slowed down, also consumes
// less.
TEST_P(AudioDeviceTest, ThePositionFollowsTheFramesTheDeviceConsumed) {
  constexpr uint32_t period = 1024;
  constexpr int ring = 32;  // the device's limit of unplayed buffers
  PlatformAudioQueue* queue = platformCreateAudioQueue();
  PlatformAudioDevice* device = platformOpenAudioDevice(1, queue);
  ASSERT_NE(device, nullptr);
  std::vector<int16_t> samples(period, 0);
  PlatformAudioBuffer buffers[ring];
  for (PlatformAudioBuffer& buffer : buffers) {
    buffer = {samples.data(), period * 2};
    ASSERT_TRUE(platformWriteAudio(device, &buffer));
  }
  uint64_t done = 0;  // frames of the buffers reported done
  auto drain = [&] {
    PlatformAudioMessage message = {};
    while (platformPeekAudioMessage(queue, &message)) {
      if (message.kind != platformAudioDone) continue;
      done += period;
      EXPECT_TRUE(platformWriteAudio(device, message.buffer));  // keep the device fed
    }
  };
  uint32_t last = 0;
  Clock::time_point start = Clock::now();
  while (secondsSince(start) < 2.0) {
    drain();
    const uint64_t doneBefore = done;
    const uint32_t position = platformAudioPosition(device);
    drain();
    EXPECT_GE(position, last) << "never backwards";
    EXPECT_LE(position, done + period) << "ahead of the frames the device consumed";
    EXPECT_GE(position + 2 * period, doneBefore) << "more than a period behind the frames it consumed";
    last = position;
    std::this_thread::sleep_for(std::chrono::milliseconds(3));
  }
  EXPECT_GT(done, 0u);
  platformCloseAudioDevice(device);
  platformDestroyAudioQueue(queue);
}

INSTANTIATE_TEST_SUITE_P(DummyAndSilent, AudioDeviceTest, testing::Values("dummy", "no-such-driver"));

// The silent device runs on the monotonic clock, so its position sits between the frames of
// the time measured around the write (when it started) and around the reading: an exact band,
// however busy the machine.
TEST(SilentAudioDevice, ConsumesAtRealTimeByTheMonotonicClock) {
  setenv("SDL_AUDIODRIVER", "no-such-driver", 1);
  PlatformAudioQueue* queue = platformCreateAudioQueue();
  testing::internal::CaptureStderr();
  PlatformAudioDevice* device = platformOpenAudioDevice(2, queue);
  const std::string notice = testing::internal::GetCapturedStderr();
  ASSERT_NE(device, nullptr);
  EXPECT_EQ(notice.rfind("show: no audio device (", 0), 0u) << notice;
  EXPECT_NE(notice.find("); playing silently, timed by the clock\n"), std::string::npos) << notice;
  EXPECT_EQ(std::count(notice.begin(), notice.end(), '\n'), 1) << notice;

  std::vector<int16_t> samples(2 * 44100 * 4, 0);  // 4 s in one buffer: it never runs dry here
  PlatformAudioBuffer buffer = {samples.data(), static_cast<uint32_t>(samples.size() * 2)};
  const Clock::time_point beforeWrite = Clock::now();
  ASSERT_TRUE(platformWriteAudio(device, &buffer));
  const Clock::time_point afterWrite = Clock::now();
  auto frames = [](Clock::duration d) { return std::chrono::duration<double>(d).count() * 44100.0; };
  for (int i = 0; i < 10; ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    const Clock::time_point beforeRead = Clock::now();
    const double position = platformAudioPosition(device);
    const Clock::time_point afterRead = Clock::now();
    EXPECT_GE(position, frames(beforeRead - afterWrite) - 1.0);
    EXPECT_LE(position, frames(afterRead - beforeWrite) + 1.0);
  }
  platformCloseAudioDevice(device);
  platformDestroyAudioQueue(queue);
}

// The player in a working directory of its own, as the play script runs it.
class PlayerOnDummyDriverTest : public ::testing::Test {
 protected:
  void SetUp() override {
    setenv("SDL_AUDIODRIVER", "dummy", 1);
    previous = std::filesystem::current_path();
    // One directory per process: the normal and the sanitizer build may run at once.
    directory = std::filesystem::temp_directory_path() / ("show_player_" + std::to_string(getpid()));
    std::filesystem::create_directories(directory);
    std::filesystem::current_path(directory);
  }
  void TearDown() override {
    std::filesystem::current_path(previous);
    std::filesystem::remove_all(directory);
  }
  // Waits up to 5 s for the playback thread to open its device; the test checks that it did.
  static void waitForTheDevice() {
    Clock::time_point start = Clock::now();
    while (!musicPlayer.device.load() && secondsSince(start) < 5)
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  std::filesystem::path previous, directory;
};

TEST_F(PlayerOnDummyDriverTest, ShowTimeAdvancesAt138BeatsPerMinute) {
  std::filesystem::copy_file(SHOW_MUSIC_FILE, "music.ogg");
  ASSERT_TRUE(startMusic());
  waitForTheDevice();
  ASSERT_NE(musicPlayer.device.load(), nullptr);
  // Paused until resumed: the loading screen time does not count.
  std::this_thread::sleep_for(std::chrono::milliseconds(200));
  EXPECT_EQ(showTimeFromSamples(musicPosition()), 0.0f);

  resumeMusic();
  std::vector<double> seconds, beats;
  Clock::time_point start = Clock::now();
  float last = 0;
  while (secondsSince(start) < 6.0) {
    float t = showTimeFromSamples(musicPosition());
    EXPECT_GE(t, last);  // never backwards
    last = t;
    if (secondsSince(start) > 0.5) {
      seconds.push_back(secondsSince(start));
      beats.push_back(t);
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(16));
  }
  double rate = fittedSlope(seconds, beats);
  RecordProperty("beatsPerSecond", std::to_string(rate));
  std::printf("show time advanced at %.4f beats per second of wall time\n", rate);
  // The device is the clock, and SDL's dummy driver plays slower than real time on a busy
  // machine, so wall time bounds it loosely: not stuck, and never ahead of 138 beats per minute
  // of wall time (checked exactly on the last reading). A fitted slope can exceed the rate a
  // little when a late callback catches up near the end of the window. How show time follows
  // the frames the device consumed is checked exactly above.
  EXPECT_LE(rate, 1.10 * 138.0 / 60.0);
  EXPECT_GE(rate, 0.25 * 138.0 / 60.0);
  EXPECT_LE(last, secondsSince(start) * 138.0 / 60.0 + 0.1) << "ahead of the wall clock";
  EXPECT_TRUE(stopMusic());
  EXPECT_EQ(musicPosition(), 0u);
}

// Without a sound device the show plays on the silent device, which keeps real time exactly:
// the 32 queued chunks (1.5 s) outlast the second measured, so it never runs dry.
TEST_F(PlayerOnDummyDriverTest, WithoutASoundDeviceTheShowPlaysSilentlyInRealTime) {
  setenv("SDL_AUDIODRIVER", "no-such-driver", 1);
  std::filesystem::copy_file(SHOW_MUSIC_FILE, "music.ogg");
  testing::internal::CaptureStderr();
  ASSERT_TRUE(startMusic());
  waitForTheDevice();
  const std::string notice = testing::internal::GetCapturedStderr();
  ASSERT_NE(musicPlayer.device.load(), nullptr);
  EXPECT_NE(notice.find("playing silently, timed by the clock\n"), std::string::npos) << notice;
  EXPECT_EQ(std::count(notice.begin(), notice.end(), '\n'), 1) << notice;

  const Clock::time_point beforeResume = Clock::now();
  resumeMusic();
  const Clock::time_point afterResume = Clock::now();
  auto beats = [](Clock::duration d) { return std::chrono::duration<double>(d).count() * 138.0 / 60.0; };
  std::this_thread::sleep_for(std::chrono::milliseconds(1000));
  const Clock::time_point beforeRead = Clock::now();
  const double t = showTimeFromSamples(musicPosition());
  const Clock::time_point afterRead = Clock::now();
  EXPECT_GE(t, beats(beforeRead - afterResume) - 0.001);
  EXPECT_LE(t, beats(afterRead - beforeResume) + 0.001);
  EXPECT_TRUE(stopMusic());
}

TEST_F(PlayerOnDummyDriverTest, ShowTimeStaysAtZeroWithoutMusicAndSaysWhy) {
  testing::internal::CaptureStderr();
  EXPECT_FALSE(startMusic());
  const std::string notice = testing::internal::GetCapturedStderr();
  const std::string file = (std::filesystem::current_path() / "music.ogg").string();
  char installed[4096];
  ASSERT_TRUE(installedMusicPath(installed, sizeof installed));
  EXPECT_EQ(notice,
            "show: no music: " + file + " cannot be read (No such file or directory), nor the installed " +
                installed +
                " (No such file or directory); the music is the show's clock, so the show stays at its "
                "first moment\n");
  resumeMusic();
  for (int i = 0; i < 20; ++i) {
    EXPECT_EQ(showTimeFromSamples(musicPosition()), 0.0f);
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  EXPECT_TRUE(stopMusic());
}

// After a seek the music plays on from the asked moment on the real device: the position is
// that moment within one frame of a 60 Hz display, paused or playing, and runs on in real time.
TEST_F(PlayerOnDummyDriverTest, AfterASeekThePositionIsTheAskedMomentWithinOneFrameAndRunsOn) {
  setenv("SDL_AUDIODRIVER", "no-such-driver", 1);
  std::filesystem::copy_file(SHOW_MUSIC_FILE, "music.ogg");
  testing::internal::CaptureStderr();
  ASSERT_TRUE(startMusic());
  waitForTheDevice();
  testing::internal::GetCapturedStderr();
  ASSERT_NE(musicPlayer.device.load(), nullptr);
  constexpr double oneFrame = 44100.0 / 60.0;
  auto beatFrame = [](double beat) { return static_cast<uint32_t>(beat * 60.0 / 138.0 * 44100.0); };

  // Paused, the position holds exactly where the seek put it.
  ASSERT_TRUE(seekMusic(beatFrame(40)));
  std::this_thread::sleep_for(std::chrono::milliseconds(100));
  EXPECT_EQ(musicPosition(), beatFrame(40));

  resumeMusic();
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  for (double beat : {120.0, 2.0}) {
    const Clock::time_point before = Clock::now();
    ASSERT_TRUE(seekMusic(beatFrame(beat)));
    const double at = musicPosition();
    const double waited = std::chrono::duration<double>(Clock::now() - before).count() * 44100.0;
    EXPECT_GE(at, beatFrame(beat));
    EXPECT_LE(at, beatFrame(beat) + waited + oneFrame) << "beat " << beat;
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    const Clock::time_point readAt = Clock::now();
    const double later = musicPosition();
    const double elapsed = std::chrono::duration<double>(readAt - before).count() * 44100.0;
    EXPECT_LE(later, beatFrame(beat) + elapsed + 1.0) << "beat " << beat;
    EXPECT_GE(later, beatFrame(beat) + 0.25 * 44100.0) << "beat " << beat;
  }
  pauseMusic();
  const uint32_t held = musicPosition();
  std::this_thread::sleep_for(std::chrono::milliseconds(100));
  EXPECT_EQ(musicPosition(), held);
  EXPECT_TRUE(stopMusic());
}

}  // namespace
