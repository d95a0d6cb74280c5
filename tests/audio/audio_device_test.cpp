// audio_device_test.cpp — the SDL2 audio device and the music player on SDL's dummy driver, in real time.
#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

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

// The dummy driver consumes audio in real time without any hardware.
class AudioDeviceTest : public ::testing::Test {
 protected:
  void SetUp() override { setenv("SDL_AUDIODRIVER", "dummy", 1); }
};

bool waitForMessage(PlatformAudioQueue* queue, PlatformAudioMessage* message, uint32_t kind) {
  for (int i = 0; i < 500; ++i) {
    if (platformWaitAudioMessage(queue, 8) && platformPeekAudioMessage(queue, message)) {
      if (message->kind == kind) return true;
    }
  }
  return false;
}

TEST_F(AudioDeviceTest, PlaysBuffersInOrderAndReportsEach) {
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

TEST_F(AudioDeviceTest, PauseHoldsThePositionAndResetReturnsBuffers) {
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

TEST_F(AudioDeviceTest, ThereIsNoDeviceWithoutADriver) {
  setenv("SDL_AUDIODRIVER", "no-such-driver", 1);
  PlatformAudioQueue* queue = platformCreateAudioQueue();
  EXPECT_EQ(platformOpenAudioDevice(2, queue), nullptr);
  platformDestroyAudioQueue(queue);
}

// The player in a working directory of its own, as the play script runs it.
class PlayerOnDummyDriverTest : public AudioDeviceTest {
 protected:
  void SetUp() override {
    AudioDeviceTest::SetUp();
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
  std::filesystem::path previous, directory;
};

TEST_F(PlayerOnDummyDriverTest, ShowTimeAdvancesAt138BeatsPerMinute) {
  std::filesystem::copy_file(SHOW_MUSIC_FILE, "music.ogg");
  ASSERT_TRUE(startMusic());
  Clock::time_point start = Clock::now();
  while (!musicPlayer.device.load() && secondsSince(start) < 5)
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  ASSERT_NE(musicPlayer.device.load(), nullptr);
  // Paused until resumed: the loading screen time does not count.
  std::this_thread::sleep_for(std::chrono::milliseconds(200));
  EXPECT_EQ(showTimeFromSamples(musicPosition()), 0.0f);

  resumeMusic();
  std::vector<double> seconds, beats;
  start = Clock::now();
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
  EXPECT_NEAR(rate, 138.0 / 60.0, 0.02 * 138.0 / 60.0);
  EXPECT_TRUE(stopMusic());
  EXPECT_EQ(musicPosition(), 0u);
}

TEST_F(PlayerOnDummyDriverTest, ShowTimeStaysAtZeroWithoutMusic) {
  EXPECT_FALSE(startMusic());
  resumeMusic();
  for (int i = 0; i < 20; ++i) {
    EXPECT_EQ(showTimeFromSamples(musicPosition()), 0.0f);
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  EXPECT_TRUE(stopMusic());
}

}  // namespace
