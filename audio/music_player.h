// music_player.h — the music player: decoded music, its playback thread and the device clock.
#pragma once

#include <atomic>
#include <cstdint>

#include "audio/music_read.h"
#include "platform/platform.h"

// The device operations the player relies on. The player calls them only through this table,
// so tests can put a scripted device in its place.
struct MusicDevice {
  PlatformAudioQueue* (*createQueue)();
  void (*destroyQueue)(PlatformAudioQueue* queue);
  bool (*waitMessage)(PlatformAudioQueue* queue, uint32_t timeoutMilliseconds);
  bool (*peekMessage)(PlatformAudioQueue* queue, PlatformAudioMessage* message);
  PlatformAudioDevice* (*open)(int channels, PlatformAudioQueue* queue);
  bool (*write)(PlatformAudioDevice* device, const PlatformAudioBuffer* buffer);
  void (*pause)(PlatformAudioDevice* device);
  void (*restart)(PlatformAudioDevice* device);
  void (*reset)(PlatformAudioDevice* device);
  void (*close)(PlatformAudioDevice* device);
  uint32_t (*position)(PlatformAudioDevice* device);
};

extern const MusicDevice platformMusicDevice;

const int musicChunkFrames = 2048;
const int musicSampleRate = 44100;  // the device's rate and the show clock's, whatever the file says
const int maxMusicChannels = 8;     // the most a sound device takes (7.1); Vorbis allows 255
const int musicRingLength = 8;

// All music state, shared by the main thread and the playback thread without a lock:
// channels, samples and total frames are written before the thread starts and read-only
// afterwards; the ring, the queued frames and the headers belong to the playback thread.
struct MusicPlayer {
  std::atomic<bool> stop;
  std::atomic<PlatformAudioDevice*> device;  // published once the first fill is paused
  std::atomic<bool> resumeRequested;
  PlatformThread* thread;
  int ringIndex;           // the next header to refill
  const int16_t* samples;  // interleaved by channel; lives until the process ends
  int queuedFrames;        // frames handed to the device so far
  int channels;
  int totalFrames;
  PlatformAudioBuffer headers[musicRingLength];  // each points into the samples
  const MusicDevice* deviceOperations = &platformMusicDevice;
  // A seek asked of the playback thread: the sample frame to play from, or −1 for none.
  std::atomic<int64_t> seekTarget{-1};
  std::atomic<uint32_t> seeksAsked{0};  // counted by seekMusic
  std::atomic<uint32_t> seeksDone{0};   // counted by the playback thread once the device plays from there
  PlatformAudioQueue* queue = nullptr;  // the playback thread's own
  // The frame the device's position 0 stands for: 0 until the first seek.
  std::atomic<uint32_t> positionBase{0};
};

extern MusicPlayer musicPlayer;

// Reads and decodes "music.ogg" from the working directory, or the installed copy where the
// working directory has none (audio/music_file.h), and starts the playback thread. False when
// the file cannot be read or decoded (the show clock then stays at 0), after one line on
// standard error naming the file and the reason. A file of several logical streams
// plays its first, and one of another rate plays at 44100 Hz; each says so in one line.
bool startMusic();
// startMusic with the file at path instead of music.ogg in the working directory.
bool startMusicFrom(const char* path);
// The playback thread: opens the device, queues the first chunks, pauses it and keeps it fed
// until the stop flag closes it. The argument is not used; returns 0.
uint32_t musicThreadMain(void* unused);
// Starts playback after loading. A call made before the thread has paused its first fill is
// kept, and the thread resumes the device itself.
void resumeMusic();
uint32_t musicPosition();  // sample frames heard, counted from the start of the music; 0 without a device
// Pauses the device (resumeMusic plays on); its position holds meanwhile.
void pauseMusic();
// Plays on from sample frame `frame` of the music (clamped to its end), paused or playing as it
// was: the playback thread drops what the device holds and queues the music from there. Returns
// once musicPosition counts from that frame, true; false without a device, or when the thread
// did not answer within a second. Relies on the device reporting every dropped buffer before
// its reset returns, as both backends and the scripted devices of the tests do.
bool seekMusic(uint32_t frame);
// True when the playback thread ended within 10000 ms, or no thread was ever started. The
// thread closes the device, so neither resumeMusic nor musicPosition may follow.
bool stopMusic();
