// music_player_test.cpp — the chunk rule, the refill protocol, resume and stop, on a scripted device.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <climits>
#include <deque>
#include <mutex>
#include <thread>
#include <vector>

#include "audio/music_player.h"

namespace {

// A device that plays instantly: each wait completes the oldest unplayed buffer while the
// device runs. Once nothing is left to play (or after stopAfterDone completions) it raises
// the stop flag, as the shell would at the end of the show.
struct FakeDevice {
  std::mutex lock;
  struct Write {
    long offsetFrames;
    long frames;
    const PlatformAudioBuffer* header;
  };
  std::vector<Write> writes;
  std::vector<const PlatformAudioBuffer*> unplayed;
  std::deque<PlatformAudioMessage> messages;
  std::vector<const char*> calls;  // open, reset, write, pause, restart, close in order
  bool paused = false;
  bool closed = false;
  bool playsByItself = true;
  int doneCount = 0;
  int stopAfterDone = -1;
  int writesAfterClose = 0;
  bool openFails = false;
  bool closeIsSilent = false;          // a device that never reports its close
  uint32_t shortestWait = UINT32_MAX;  // milliseconds asked of waitMessage
  uint32_t longestWait = 0;

  void clear() {
    writes.clear();
    unplayed.clear();
    messages.clear();
    calls.clear();
    paused = closed = openFails = closeIsSilent = false;
    playsByItself = true;
    doneCount = writesAfterClose = 0;
    stopAfterDone = -1;
    shortestWait = UINT32_MAX;
    longestWait = 0;
  }
};

FakeDevice* fake = nullptr;
PlatformAudioQueue* const fakeQueue = reinterpret_cast<PlatformAudioQueue*>(0x10);
PlatformAudioDevice* const fakeHandle = reinterpret_cast<PlatformAudioDevice*>(0x20);
std::vector<int16_t> music;
PlatformThread* endedThread = nullptr;

PlatformAudioQueue* fakeCreateQueue() { return fakeQueue; }
void fakeDestroyQueue(PlatformAudioQueue*) {}

bool fakeWait(PlatformAudioQueue*, uint32_t timeoutMilliseconds) {
  bool waiting = false;
  {
    std::lock_guard<std::mutex> hold(fake->lock);
    fake->shortestWait = std::min(fake->shortestWait, timeoutMilliseconds);
    fake->longestWait = std::max(fake->longestWait, timeoutMilliseconds);
    if (fake->messages.empty() && fake->playsByItself && !fake->closed) {
      if (!fake->paused && !fake->unplayed.empty()) {
        fake->messages.push_back({platformAudioDone, fake->unplayed.front()});
        fake->unplayed.erase(fake->unplayed.begin());
        fake->doneCount += 1;
        if (fake->doneCount == fake->stopAfterDone) musicPlayer.stop.store(true);
      } else if (fake->unplayed.empty()) {
        musicPlayer.stop.store(true);
      }
    }
    waiting = !fake->messages.empty();
  }
  if (!waiting) std::this_thread::sleep_for(std::chrono::milliseconds(1));  // a wait that timed out
  return waiting;
}

bool fakePeek(PlatformAudioQueue*, PlatformAudioMessage* message) {
  std::lock_guard<std::mutex> hold(fake->lock);
  if (fake->messages.empty()) return false;
  *message = fake->messages.front();
  fake->messages.pop_front();
  return true;
}

PlatformAudioDevice* fakeOpen(int, PlatformAudioQueue*) {
  std::lock_guard<std::mutex> hold(fake->lock);
  if (fake->openFails) return nullptr;
  fake->calls.push_back("open");
  fake->messages.push_back({platformAudioOpened, nullptr});
  return fakeHandle;
}

bool fakeWrite(PlatformAudioDevice*, const PlatformAudioBuffer* buffer) {
  std::lock_guard<std::mutex> hold(fake->lock);
  if (fake->closed) fake->writesAfterClose += 1;
  fake->calls.push_back("write");
  long frameBytes = musicPlayer.channels * 2;
  fake->writes.push_back({static_cast<long>(buffer->samples - music.data()) / musicPlayer.channels,
                          static_cast<long>(buffer->bytes) / frameBytes, buffer});
  fake->unplayed.push_back(buffer);
  return true;
}

void fakePause(PlatformAudioDevice*) {
  std::lock_guard<std::mutex> hold(fake->lock);
  fake->calls.push_back("pause");
  fake->paused = true;
}

void fakeRestart(PlatformAudioDevice*) {
  std::lock_guard<std::mutex> hold(fake->lock);
  fake->calls.push_back("restart");
  fake->paused = false;
}

// Like a wave-out reset: every unplayed buffer comes back as done.
void fakeReset(PlatformAudioDevice*) {
  std::lock_guard<std::mutex> hold(fake->lock);
  fake->calls.push_back("reset");
  for (const PlatformAudioBuffer* buffer : fake->unplayed)
    fake->messages.push_back({platformAudioDone, buffer});
  fake->unplayed.clear();
}

void fakeClose(PlatformAudioDevice*) {
  std::lock_guard<std::mutex> hold(fake->lock);
  fake->calls.push_back("close");
  fake->closed = true;
  if (!fake->closeIsSilent) fake->messages.push_back({platformAudioClosed, nullptr});
}

uint32_t fakePosition(PlatformAudioDevice*) { return 1234; }

const MusicDevice fakeDevice = {fakeCreateQueue, fakeDestroyQueue, fakeWait,    fakePeek,
                                fakeOpen,        fakeWrite,        fakePause,   fakeRestart,
                                fakeReset,       fakeClose,        fakePosition};

class MusicPlayerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    fake = &device;
    prepare(0, 2);
  }
  void TearDown() override {
    musicPlayer.deviceOperations = &platformMusicDevice;
    musicPlayer.device.store(nullptr);
    musicPlayer.thread = nullptr;
    fake = nullptr;
  }
  void prepare(int frames, int channels) {
    device.clear();
    music.assign(static_cast<size_t>(frames) * channels + 1, 0);
    musicPlayer.samples = music.data();
    musicPlayer.channels = channels;
    musicPlayer.totalFrames = frames;
    musicPlayer.queuedFrames = 0;
    musicPlayer.ringIndex = 0;
    musicPlayer.stop.store(false);
    musicPlayer.device.store(nullptr);
    musicPlayer.resumeRequested.store(true);
    musicPlayer.thread = nullptr;
    musicPlayer.deviceOperations = &fakeDevice;
    musicPlayer.positionBase.store(0);
    musicPlayer.seekTarget.store(-1);
  }
  std::vector<long> chunkSizes() const {
    std::vector<long> sizes;
    for (const FakeDevice::Write& write : device.writes) sizes.push_back(write.frames);
    return sizes;
  }
  FakeDevice device;
};

struct ChunkCase {
  const char* what;
  int totalFrames;
  std::vector<long> chunks;  // frames per queued buffer, in order
};

std::vector<long> repeat(long frames, int times, std::vector<long> tail = {}) {
  std::vector<long> out(times, frames);
  out.insert(out.end(), tail.begin(), tail.end());
  return out;
}

const ChunkCase chunkCases[] = {
    {"no frames at all", 0, {}},
    {"a single frame", 1, {1}},
    {"shorter than eight chunks", 5000, {2048, 2048, 904}},
    {"seven chunks and one frame", 7 * 2048 + 1, repeat(2048, 7, {1})},
    {"exactly eight chunks", 8 * 2048, repeat(2048, 8)},
    // Exactly 2048 frames left go out through the rest branch, still a full chunk.
    {"an exact multiple of 2048", 10 * 2048, repeat(2048, 10)},
    {"a multiple plus a short rest", 10 * 2048 + 100, repeat(2048, 10, {100})},
    // One frame left unqueued: the refill stops short of it.
    {"one frame over eight chunks", 8 * 2048 + 1, repeat(2048, 8)},
    {"one frame over nine chunks", 9 * 2048 + 1, repeat(2048, 9)},
};

TEST_F(MusicPlayerTest, QueuesChunksByTheChunkRule) {
  for (const ChunkCase& c : chunkCases) {
    SCOPED_TRACE(c.what);
    prepare(c.totalFrames, 2);
    EXPECT_EQ(musicThreadMain(nullptr), 0u);
    EXPECT_EQ(chunkSizes(), c.chunks);
    long expectedOffset = 0;
    for (size_t i = 0; i < device.writes.size(); ++i) {
      EXPECT_EQ(device.writes[i].offsetFrames, expectedOffset) << "chunk " << i;
      EXPECT_EQ(device.writes[i].header, &musicPlayer.headers[i % musicRingLength]) << "chunk " << i;
      expectedOffset += device.writes[i].frames;
    }
    EXPECT_EQ(device.writesAfterClose, 0);
  }
}

TEST_F(MusicPlayerTest, ChunkBytesCountEveryChannel) {
  prepare(3000, 1);
  musicThreadMain(nullptr);
  ASSERT_EQ(device.writes.size(), 2u);
  EXPECT_EQ(musicPlayer.headers[0].bytes, 4096u);
  EXPECT_EQ(musicPlayer.headers[1].bytes, 952u * 2);
  prepare(3000, 6);
  musicThreadMain(nullptr);
  EXPECT_EQ(musicPlayer.headers[0].bytes, 2048u * 6 * 2);
  EXPECT_EQ(musicPlayer.headers[1].samples, music.data() + 2048 * 6);
}

TEST_F(MusicPlayerTest, FirstFillIsPausedBeforeTheDeviceIsPublished) {
  prepare(40000, 2);
  musicPlayer.resumeRequested.store(false);
  device.playsByItself = false;
  std::thread playback(musicThreadMain, nullptr);
  while (!musicPlayer.device.load()) std::this_thread::yield();
  {
    std::lock_guard<std::mutex> hold(device.lock);
    // Paused before the first write: a wave-out device plays from its first write on.
    const std::vector<const char*> expected = {"open",  "reset", "pause", "write", "write", "write",
                                               "write", "write", "write", "write", "write"};
    ASSERT_GE(device.calls.size(), expected.size());
    for (size_t i = 0; i < expected.size(); ++i) EXPECT_STREQ(device.calls[i], expected[i]);
    EXPECT_TRUE(device.paused);
  }
  // Paused and never resumed, the device plays nothing and nothing is refilled.
  std::this_thread::sleep_for(std::chrono::milliseconds(40));
  EXPECT_EQ(musicPlayer.queuedFrames, 8 * 2048);
  EXPECT_EQ(musicPosition(), 1234u);
  musicPlayer.stop.store(true);
  playback.join();
  EXPECT_EQ(musicPosition(), 0u);  // the closed device is no longer published
}

TEST_F(MusicPlayerTest, ResumeBeforeThePauseIsNotLost) {
  prepare(40000, 2);
  musicPlayer.resumeRequested.store(false);
  device.playsByItself = false;
  resumeMusic();  // the thread has not even opened the device yet
  std::thread playback(musicThreadMain, nullptr);
  while (!musicPlayer.device.load()) std::this_thread::yield();
  {
    std::lock_guard<std::mutex> hold(device.lock);
    EXPECT_FALSE(device.paused);
    EXPECT_STREQ(device.calls.back(), "restart");
  }
  musicPlayer.stop.store(true);
  playback.join();
}

TEST_F(MusicPlayerTest, RefillsOneChunkPerCompletionUntilTheEnd) {
  prepare(100000, 2);
  musicThreadMain(nullptr);
  // 48 full chunks and the rest; every completion before the last queue refilled one.
  ASSERT_EQ(device.writes.size(), 49u);
  EXPECT_EQ(device.writes.back().frames, 100000 - 48 * 2048);
  EXPECT_EQ(musicPlayer.queuedFrames, 100000);
  EXPECT_EQ(device.doneCount, 49);
}

TEST_F(MusicPlayerTest, StopWhilePlayingResetsClosesAndQueuesNothingMore) {
  prepare(100000, 2);
  device.stopAfterDone = 5;
  EXPECT_EQ(musicThreadMain(nullptr), 0u);
  // Eight in the first fill, one refill for each of the five completions; the reset returns
  // the eight still unplayed, and those completions arrive after the close.
  EXPECT_EQ(device.writes.size(), 13u);
  EXPECT_EQ(device.writesAfterClose, 0);
  ASSERT_GE(device.calls.size(), 2u);
  EXPECT_STREQ(device.calls[device.calls.size() - 2], "reset");
  EXPECT_STREQ(device.calls.back(), "close");
  EXPECT_FALSE(musicPlayer.stop.load());
  EXPECT_EQ(musicPlayer.device.load(), nullptr);
  // The thread never waits longer than 8 ms, so it sees the stop flag promptly.
  EXPECT_EQ(device.shortestWait, 8u);
  EXPECT_EQ(device.longestWait, 8u);
}

TEST_F(MusicPlayerTest, WithoutADeviceTheThreadEndsAndTheClockStaysAtZero) {
  prepare(100000, 2);
  device.openFails = true;
  EXPECT_EQ(musicThreadMain(nullptr), 0u);
  EXPECT_TRUE(device.writes.empty());
  EXPECT_EQ(musicPosition(), 0u);
  resumeMusic();  // nothing to resume; must not touch a device
  EXPECT_TRUE(device.calls.empty());
}

TEST_F(MusicPlayerTest, StopMusicWithoutAThreadReturnsAtOnce) {
  musicPlayer.thread = nullptr;
  auto start = std::chrono::steady_clock::now();
  EXPECT_TRUE(stopMusic());
  // Far under the 10 s a thread is waited for, and far over what a loaded machine's scheduler
  // can add.
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(2000));
}

TEST_F(MusicPlayerTest, StopMusicEndsAPlayingThread) {
  prepare(1000000, 2);
  device.playsByItself = false;
  musicPlayer.resumeRequested.store(false);
  musicPlayer.thread = platformStartThread(musicThreadMain, nullptr);
  ASSERT_NE(musicPlayer.thread, nullptr);
  while (!musicPlayer.device.load()) std::this_thread::yield();
  resumeMusic();
  EXPECT_TRUE(stopMusic());
  endedThread = musicPlayer.thread;  // thread handles live as long as the process
  std::lock_guard<std::mutex> hold(device.lock);
  EXPECT_TRUE(device.closed);
  EXPECT_EQ(device.writesAfterClose, 0);
}

// The wait is 10 s; the thread is then released so that it ends before the fixture does.
TEST_F(MusicPlayerTest, StopMusicGivesUpOnAThreadThatDoesNotEnd) {
  prepare(1000000, 2);
  device.playsByItself = false;
  device.closeIsSilent = true;
  musicPlayer.thread = platformStartThread(musicThreadMain, nullptr);
  ASSERT_NE(musicPlayer.thread, nullptr);
  while (!musicPlayer.device.load()) std::this_thread::yield();
  auto start = std::chrono::steady_clock::now();
  EXPECT_FALSE(stopMusic());
  auto waited = std::chrono::steady_clock::now() - start;
  EXPECT_GE(waited, std::chrono::milliseconds(9990));
  EXPECT_LT(waited, std::chrono::milliseconds(20000));  // gives up, however late it wakes
  {
    std::lock_guard<std::mutex> hold(device.lock);
    EXPECT_TRUE(device.closed);
    device.messages.push_back({platformAudioClosed, nullptr});
  }
  EXPECT_TRUE(platformWaitThread(musicPlayer.thread, 5000));
  endedThread = musicPlayer.thread;
}

// A seek drops what the device holds, none of its completions queues a chunk of the old place,
// and the ring is filled from the asked frame on; the position counts from there.
TEST_F(MusicPlayerTest, ASeekRefillsTheRingFromTheAskedFrameAndThePositionCountsFromThere) {
  prepare(40000, 2);
  device.playsByItself = false;
  std::thread playback(musicThreadMain, nullptr);
  while (!musicPlayer.device.load()) std::this_thread::yield();
  EXPECT_EQ(musicPosition(), 1234u);

  struct Case {
    uint32_t frame;
    std::vector<long> offsets;  // of the chunks written by the seek
  } cases[] = {
      {30000, {30000, 32048, 34096, 36144, 38192}},  // the rest of the music, under eight chunks
      {100, {100, 2148, 4196, 6244, 8292, 10340, 12388, 14436}},
      {40000, {}},  // at the end: nothing left to play
  };
  for (const Case& c : cases) {
    size_t before;
    {
      std::lock_guard<std::mutex> hold(device.lock);
      before = device.writes.size();
    }
    ASSERT_TRUE(seekMusic(c.frame));
    std::this_thread::sleep_for(std::chrono::milliseconds(30));  // any stray refill would come now
    std::lock_guard<std::mutex> hold(device.lock);
    std::vector<long> offsets;
    for (size_t i = before; i < device.writes.size(); ++i) offsets.push_back(device.writes[i].offsetFrames);
    EXPECT_EQ(offsets, c.offsets) << "seek to " << c.frame;
    EXPECT_EQ(device.unplayed.size(), c.offsets.size());
    EXPECT_EQ(musicPosition(), c.frame + 1234u);
  }
  musicPlayer.stop.store(true);
  playback.join();
  EXPECT_FALSE(seekMusic(0)) << "no device after the stop";
}

}  // namespace
