// music_player.cpp — the music player: decoded music, its playback thread and the device clock.
#include "audio/music_player.h"

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "audio/music_decoder.h"
#include "audio/music_file.h"
#include "audio/music_read.h"
#include "core/fatal.h"
#include "core/memory.h"

const MusicDevice platformMusicDevice = {
    platformCreateAudioQueue, platformDestroyAudioQueue, platformWaitAudioMessage, platformPeekAudioMessage,
    platformOpenAudioDevice,  platformWriteAudio,        platformPauseAudio,       platformRestartAudio,
    platformResetAudio,       platformCloseAudioDevice,  platformAudioPosition,
};

MusicPlayer musicPlayer;

namespace {

const uint32_t seekWaitMilliseconds = 1000;
const uint32_t wakeMilliseconds = 8;  // the stop flag is seen at least this often
const uint32_t stopWaitMilliseconds = 10000;

// The whole music file at path (readMusicFile), or, for the player's own music.ogg
// (orInstalled), the installed copy where the working directory has none. Null, after one
// line naming every path it tried and why, when none is read. name receives the path the
// notices give.
uint8_t* readMusicOrSayWhy(const char* path, bool orInstalled, int* length, char* name, size_t nameBytes) {
  std::snprintf(name, nameBytes, "%s", path);
  MusicFileRefusal refusal;
  uint8_t* bytes = readMusicFile(path, length, &refusal);
  if (bytes) return bytes;
  char installed[4096];
  MusicFileRefusal installedRefusal;
  bool triedInstalled = refusal.missing && refusal.openError == ENOENT && orInstalled &&
                        installedMusicPath(installed, sizeof installed);
  if (triedInstalled) {
    bytes = readMusicFile(installed, length, &installedRefusal);
    if (bytes || !installedRefusal.missing) std::snprintf(name, nameBytes, "%s", installed);
    if (bytes) return bytes;
    if (!installedRefusal.missing) {
      showNotice("%s: %s; the show goes on without music", name, installedRefusal.reason);
      return nullptr;
    }
  }
  if (!refusal.missing) {
    showNotice("%s: %s; the show goes on without music", name, refusal.reason);
    return nullptr;
  }
  // Without its music the show has no clock: say why it does not move, and where it looked.
  char directory[4096] = {};
  if (path[0] != '/' && !platformWorkingDirectory(directory, sizeof directory))
    std::snprintf(directory, sizeof directory, ".");
  char alsoTried[4096 + 256] = "";
  if (triedInstalled)
    std::snprintf(alsoTried, sizeof alsoTried, ", nor the installed %s (%s)", installed,
                  std::strerror(installedRefusal.openError));
  char line[3 * 4096 + 256];
  std::snprintf(line, sizeof line,
                "show: no music: %s%s%s cannot be read (%s)%s; the music is the show's clock, so the show "
                "stays at its first moment\n",
                directory, directory[0] ? "/" : "", path, std::strerror(refusal.openError), alsoTried);
  platformWriteError(line);
  return nullptr;
}

// Points the header at the next chunk: 2048 frames while more than that remain, otherwise
// everything left, so exactly 2048 remaining frames go out as the last chunk.
void fillNextChunk(MusicPlayer& player, PlatformAudioBuffer& header) {
  header.samples = player.samples + static_cast<size_t>(player.queuedFrames) * player.channels;
  int frames = player.queuedFrames + musicChunkFrames < player.totalFrames
                   ? musicChunkFrames
                   : player.totalFrames - player.queuedFrames;
  header.bytes = static_cast<uint32_t>(frames) * static_cast<uint32_t>(player.channels) * 2;
  player.queuedFrames += frames;
}

void queueNextChunk(MusicPlayer& player, PlatformAudioDevice* device, int headerIndex) {
  PlatformAudioBuffer& header = player.headers[headerIndex];
  fillNextChunk(player, header);
  player.deviceOperations->write(device, &header);
}

// Drops what the device holds and queues the music from the asked frame on; its done messages
// come back before the reset returns, and none of them may queue a chunk of the old place.
void seekOnPlaybackThread(MusicPlayer& player, PlatformAudioDevice* device, int64_t target, bool& finished) {
  const MusicDevice& operations = *player.deviceOperations;
  operations.reset(device);
  PlatformAudioMessage message;
  while (operations.peekMessage(player.queue, &message))
    if (message.kind == platformAudioClosed) finished = true;
  player.queuedFrames = target < player.totalFrames ? static_cast<int>(target) : player.totalFrames;
  player.positionBase.store(static_cast<uint32_t>(player.queuedFrames));
  for (int i = 0; i < musicRingLength && player.queuedFrames < player.totalFrames; ++i)
    queueNextChunk(player, device, i);
  player.ringIndex = 0;
}

// startMusic, or startMusicFrom where orInstalled is false.
bool startMusicFile(const char* path, bool orInstalled) {
  int length = 0;
  char name[4096];
  uint8_t* bytes = readMusicOrSayWhy(path, orInstalled, &length, name, sizeof name);
  if (!bytes) return false;
  int channels = 0;
  int16_t* samples = nullptr;
  MusicDecodeReport report;
  int frames = decodeMusic(bytes, length, &channels, &samples, &report);
  memFree(bytes);  // only the decoding needed the file image
  if (frames < 0) {
    showNotice("%s: %s; the show goes on without music", name, report.refusal);
    return false;
  }
  // A device takes at most eight; with more the open would fail as if there were no device.
  if (channels > maxMusicChannels) {
    memFree(samples);
    showNotice("%s: its stream has %d channels; the player plays 1 to %d; the show goes on without music",
               name, channels, maxMusicChannels);
    return false;
  }
  if (report.logicalStreams > 1)
    showNotice("%s holds %d logical streams; only the first is played", name, report.logicalStreams);
  if (report.sampleRate != musicSampleRate)
    showNotice("%s: its stream is %d Hz and plays at %d Hz, the rate of the show's clock", name,
               report.sampleRate, musicSampleRate);
  musicPlayer.channels = channels;
  musicPlayer.samples = samples;
  musicPlayer.totalFrames = frames;
  musicPlayer.thread = platformStartThread(musicThreadMain, nullptr);
  return musicPlayer.thread != nullptr;
}

}  // namespace

bool startMusic() { return startMusicFile(musicFileName, true); }

bool startMusicFrom(const char* path) { return startMusicFile(path, false); }

uint32_t musicThreadMain(void*) {
  MusicPlayer& player = musicPlayer;
  const MusicDevice& operations = *player.deviceOperations;
  PlatformAudioQueue* queue = operations.createQueue();
  if (!queue) return 0;
  player.queue = queue;
  PlatformAudioDevice* device = operations.open(player.channels, queue);
  if (!device) {
    operations.destroyQueue(queue);
    return 0;
  }
  operations.reset(device);
  // Paused before the first fill: a wave-out device starts playing at its first write, and
  // what it played before a later pause would count as show time during the loading.
  operations.pause(device);

  player.queuedFrames = 0;
  player.positionBase.store(0);  // a start after an earlier one's seeks plays from the beginning
  for (int i = 0; i < musicRingLength && player.queuedFrames < player.totalFrames; ++i) {
    queueNextChunk(player, device, i);
  }
  player.ringIndex = 0;
  // Published only now, so that a resume cannot land before the pause and be undone by it;
  // one that came earlier is honoured here. Both sides may restart: a second one is harmless.
  player.device.store(device);
  if (player.resumeRequested.load()) operations.restart(device);

  bool finished = false;
  while (!finished) {
    if (player.stop.load()) {
      if (device) {
        player.device.store(nullptr);
        operations.reset(device);
        operations.close(device);
        device = nullptr;
      }
      player.stop.store(false);
    }
    int64_t target = player.seekTarget.exchange(-1);
    if (target >= 0 && device) {
      seekOnPlaybackThread(player, device, target, finished);
      player.seeksDone.fetch_add(1);
    }
    if (!operations.waitMessage(queue, wakeMilliseconds)) continue;
    PlatformAudioMessage message;
    while (operations.peekMessage(queue, &message)) {
      if (message.kind == platformAudioClosed) {
        finished = true;
      } else if (message.kind == platformAudioDone) {
        // The buffers complete in the order written, so the one at the ring index is the one
        // just played. Completions after the close (the reset returns every buffer) and after
        // the last chunk queue nothing.
        if (device && player.queuedFrames < player.totalFrames - 1) {
          queueNextChunk(player, device, player.ringIndex);
          player.ringIndex = (player.ringIndex + 1) % musicRingLength;
        }
      }
    }
  }
  operations.destroyQueue(queue);
  return 0;
}

void resumeMusic() {
  musicPlayer.resumeRequested.store(true);
  PlatformAudioDevice* device = musicPlayer.device.load();
  if (device) musicPlayer.deviceOperations->restart(device);
}

uint32_t musicPosition() {
  PlatformAudioDevice* device = musicPlayer.device.load();
  return device ? musicPlayer.positionBase.load() + musicPlayer.deviceOperations->position(device) : 0;
}

void pauseMusic() {
  musicPlayer.resumeRequested.store(false);
  PlatformAudioDevice* device = musicPlayer.device.load();
  if (device) musicPlayer.deviceOperations->pause(device);
}

bool seekMusic(uint32_t frame) {
  if (!musicPlayer.device.load()) return false;
  uint32_t asked = musicPlayer.seeksAsked.fetch_add(1) + 1;
  musicPlayer.seekTarget.store(frame);
  uint64_t start = platformMilliseconds();
  while (static_cast<int32_t>(musicPlayer.seeksDone.load() - asked) < 0) {
    if (platformMilliseconds() - start > seekWaitMilliseconds || !musicPlayer.device.load()) return false;
    platformSleep(1);
  }
  return true;
}

bool stopMusic() {
  if (!musicPlayer.thread) return true;
  musicPlayer.stop.store(true);
  return platformWaitThread(musicPlayer.thread, stopWaitMilliseconds);
}
