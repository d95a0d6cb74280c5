// audio.cpp — the wave-out style audio device and the audio notification queue on SDL2 audio,
// and the silent device that stands in where no sound device opens.
#include <SDL.h>
#include <dlfcn.h>

#include <cstdio>
#include <cstring>

#include "platform/platform.h"
#include "platform/sdl2/backend.h"

namespace {

const int sampleRate = 44100;
const int periodFrames = 1024;  // frames SDL asks for per callback
const int bufferLimit = 32;
// Every unplayed buffer yields one done message, plus the open and close messages: the queue
// can never overflow.
const int messageLimit = 2 * bufferLimit + 2;
const Uint32 silentWakeMilliseconds = 5;  // how often the silent device retires played buffers

}  // namespace

struct PlatformAudioQueue {
  SDL_mutex* lock;
  SDL_cond* posted;
  PlatformAudioMessage messages[messageLimit];
  int head;
  int count;
};

struct PlatformAudioDevice {
  SDL_AudioDeviceID id;  // 0 for the silent device
  PlatformAudioQueue* queue;
  int frameBytes;
  bool ownsAudioSubsystem;  // SDL's audio subsystem was started for this device

  // The silent device, where no sound device opens: a thread of its own consumes the buffers
  // at real time by the monotonic clock. It consumes, from an anchor, as many frames as have
  // played since then at the sample rate; running dry (or a pause) moves the anchor, so
  // silence is not counted. consumedFrames is its position.
  SDL_mutex* silentLock;  // guards the fields shared with the callback, as SDL's device lock does
  SDL_Thread* silentThread;
  SDL_atomic_t silentRunning;
  bool silentPaused;
  uint64_t consumedFrames;
  uint64_t anchorFrames;
  uint64_t anchorTicks;

  // Everything below is shared with the callback and guarded by SDL_LockAudioDevice.
  const PlatformAudioBuffer* buffers[bufferLimit];  // unplayed, oldest first from head
  PlatformAudioBuffer copies[bufferLimit];          // their contents as written
  int head;
  int count;
  uint32_t headOffset;    // bytes of the head buffer already handed to SDL
  uint64_t handedFrames;  // frames of queued buffers handed to SDL since the last reset

  // The heard position. SDL calls back when the device has room for one more period, so the
  // frames handed before the current callback are what the device is playing now: they
  // become audible over the time since that callback, at the sample rate. A segment holds
  // them: position = segmentStart + min(segmentFrames, elapsed × rate). Each callback starts
  // a new segment at the position reached, covering everything handed but not yet heard;
  // while paused (and until audio flows again) the segment is empty, so the position holds.
  uint64_t segmentStart;
  uint64_t segmentFrames;
  uint64_t segmentTicks;  // performance counter at the segment's start
};

namespace {

void postAudioMessage(PlatformAudioQueue* queue, uint32_t kind, const PlatformAudioBuffer* buffer) {
  SDL_LockMutex(queue->lock);
  if (queue->count < messageLimit) {
    queue->messages[(queue->head + queue->count) % messageLimit] = {kind, buffer};
    queue->count += 1;
  }
  SDL_CondSignal(queue->posted);
  SDL_UnlockMutex(queue->lock);
}

// Frames that play at the sample rate from one performance counter value to another.
uint64_t framesBetween(uint64_t from, uint64_t to) {
  uint64_t elapsed = to > from ? to - from : 0;
  uint64_t frequency = SDL_GetPerformanceFrequency();
  // Split so that elapsed × rate cannot overflow even after years of uptime.
  return elapsed / frequency * sampleRate + elapsed % frequency * sampleRate / frequency;
}

uint64_t heardFrames(const PlatformAudioDevice* device, uint64_t ticks) {
  uint64_t played = framesBetween(device->segmentTicks, ticks);
  return device->segmentStart + (played < device->segmentFrames ? played : device->segmentFrames);
}

void lockDevice(PlatformAudioDevice* device) {
  if (device->silentLock) {
    SDL_LockMutex(device->silentLock);
  } else {
    SDL_LockAudioDevice(device->id);
  }
}

void unlockDevice(PlatformAudioDevice* device) {
  if (device->silentLock) {
    SDL_UnlockMutex(device->silentLock);
  } else {
    SDL_UnlockAudioDevice(device->id);
  }
}

void freezeClock(PlatformAudioDevice* device, uint64_t position) {
  device->segmentStart = position;
  device->segmentFrames = 0;
  device->segmentTicks = SDL_GetPerformanceCounter();
}

void dropBuffers(PlatformAudioDevice* device) {
  for (int i = 0; i < device->count; ++i) {
    postAudioMessage(device->queue, platformAudioDone, device->buffers[(device->head + i) % bufferLimit]);
  }
  device->head = 0;
  device->count = 0;
  device->headOffset = 0;
}

void fillPeriod(void* userData, Uint8* stream, int length) {
  auto* device = static_cast<PlatformAudioDevice*>(userData);
  uint64_t now = SDL_GetPerformanceCounter();
  uint64_t heard = heardFrames(device, now);
  // What was handed before this call is playing now, so at most its last period is unheard:
  // a device that takes samples faster than the sample rate (SDL's dummy driver does) is
  // followed rather than left behind, since the device is the clock.
  uint64_t playing = device->handedFrames > periodFrames ? device->handedFrames - periodFrames : 0;
  if (heard < playing) heard = playing;
  device->segmentStart = heard;
  device->segmentFrames = device->handedFrames - heard;
  device->segmentTicks = now;

  uint32_t wanted = static_cast<uint32_t>(length);
  uint32_t written = 0;
  while (written < wanted && device->count > 0) {
    const PlatformAudioBuffer& buffer = device->copies[device->head];
    uint32_t left = buffer.bytes - device->headOffset;
    uint32_t take = left < wanted - written ? left : wanted - written;
    std::memcpy(stream + written, reinterpret_cast<const Uint8*>(buffer.samples) + device->headOffset, take);
    written += take;
    device->headOffset += take;
    if (device->headOffset == buffer.bytes) {
      postAudioMessage(device->queue, platformAudioDone, device->buffers[device->head]);
      device->head = (device->head + 1) % bufferLimit;
      device->count -= 1;
      device->headOffset = 0;
    }
  }
  // A starved device plays silence, which the position does not count.
  if (written < wanted) std::memset(stream + written, 0, wanted - written);
  device->handedFrames += written / device->frameBytes;
}

void restartSilentClock(PlatformAudioDevice* device, uint64_t now) {
  device->anchorFrames = device->consumedFrames;
  device->anchorTicks = now;
}

// The silent device plays up to now: the frames due since the anchor, as far as buffers hold
// them, each buffer reported done once wholly played. Called under the device's lock.
void consumeSilently(PlatformAudioDevice* device, uint64_t now) {
  if (device->silentPaused) return;
  uint64_t due = device->anchorFrames + framesBetween(device->anchorTicks, now);
  while (device->consumedFrames < due && device->count > 0) {
    const PlatformAudioBuffer& buffer = device->copies[device->head];
    uint64_t left = (buffer.bytes - device->headOffset) / static_cast<uint32_t>(device->frameBytes);
    uint64_t take = left < due - device->consumedFrames ? left : due - device->consumedFrames;
    device->consumedFrames += take;
    device->headOffset += static_cast<uint32_t>(take) * static_cast<uint32_t>(device->frameBytes);
    if (device->headOffset == buffer.bytes) {
      postAudioMessage(device->queue, platformAudioDone, device->buffers[device->head]);
      device->head = (device->head + 1) % bufferLimit;
      device->count -= 1;
      device->headOffset = 0;
    }
  }
  // Run dry: what plays from here on starts now, not at the anchor.
  if (device->consumedFrames < due) restartSilentClock(device, now);
}

int silentThreadMain(void* argument) {
  auto* device = static_cast<PlatformAudioDevice*>(argument);
  while (SDL_AtomicGet(&device->silentRunning)) {
    SDL_LockMutex(device->silentLock);
    consumeSilently(device, SDL_GetPerformanceCounter());
    SDL_UnlockMutex(device->silentLock);
    SDL_Delay(silentWakeMilliseconds);
  }
  return 0;
}

// Where no sound device opens, the show still plays: silently, on a device that consumes the
// samples at real time, so that the music stays the show's clock.
bool openSilentDevice(PlatformAudioDevice* device, const char* reason) {
  device->silentLock = SDL_CreateMutex();
  if (!device->silentLock) return false;
  restartSilentClock(device, SDL_GetPerformanceCounter());
  SDL_AtomicSet(&device->silentRunning, 1);
  device->silentThread = SDL_CreateThread(silentThreadMain, "silent audio", device);
  if (!device->silentThread) {
    SDL_DestroyMutex(device->silentLock);
    return false;
  }
  char line[512];
  std::snprintf(line, sizeof line, "show: no audio device (%s); playing silently, timed by the clock\n",
                reason);
  platformWriteError(line);
  return true;
}

}  // namespace

PlatformAudioQueue* platformCreateAudioQueue() {
  auto* queue = static_cast<PlatformAudioQueue*>(platformHeapAlloc(sizeof(PlatformAudioQueue)));
  if (!queue) return nullptr;
  queue->lock = SDL_CreateMutex();
  queue->posted = SDL_CreateCond();
  if (!queue->lock || !queue->posted) {
    platformDestroyAudioQueue(queue);
    return nullptr;
  }
  return queue;
}

void platformDestroyAudioQueue(PlatformAudioQueue* queue) {
  if (!queue) return;
  if (queue->posted) SDL_DestroyCond(queue->posted);
  if (queue->lock) SDL_DestroyMutex(queue->lock);
  platformHeapFree(queue);
}

bool platformWaitAudioMessage(PlatformAudioQueue* queue, uint32_t timeoutMilliseconds) {
  SDL_LockMutex(queue->lock);
  uint64_t deadline = SDL_GetTicks64() + timeoutMilliseconds;
  // A condition wait may wake spuriously; keep waiting out the rest of the timeout.
  while (queue->count == 0) {
    uint64_t now = SDL_GetTicks64();
    if (now >= deadline) break;
    SDL_CondWaitTimeout(queue->posted, queue->lock, static_cast<Uint32>(deadline - now));
  }
  bool waiting = queue->count > 0;
  SDL_UnlockMutex(queue->lock);
  return waiting;
}

bool platformPeekAudioMessage(PlatformAudioQueue* queue, PlatformAudioMessage* message) {
  SDL_LockMutex(queue->lock);
  bool found = queue->count > 0;
  if (found) {
    *message = queue->messages[queue->head];
    queue->head = (queue->head + 1) % messageLimit;
    queue->count -= 1;
  }
  SDL_UnlockMutex(queue->lock);
  return found;
}

namespace {

// ALSA's error handler, which takes printf arguments: here it drops them.
void dropAlsaMessage(const char*, int, const char*, int, const char*, ...) {}

}  // namespace

void quietAlsa() {
  using Handler = void (*)(const char*, int, const char*, int, const char*, ...);
  using SetHandler = int (*)(Handler);
  // Once per process, whichever thread comes first. The library is the one SDL loads by this
  // name and stays loaded, so that SDL gets this very instance; without it SDL has no ALSA
  // either.
  static const bool quiet = [] {
    void* alsa = dlopen("libasound.so.2", RTLD_NOW | RTLD_LOCAL);
    auto setHandler = alsa ? reinterpret_cast<SetHandler>(dlsym(alsa, "snd_lib_error_set_handler")) : nullptr;
    return setHandler && setHandler(dropAlsaMessage) == 0;
  }();
  (void)quiet;
}

PlatformAudioDevice* platformOpenAudioDevice(int channels, PlatformAudioQueue* queue) {
  if (channels < 1 || channels > 255 || !queue) return nullptr;
  auto* device = static_cast<PlatformAudioDevice*>(platformHeapAlloc(sizeof(PlatformAudioDevice)));
  if (!device) return nullptr;
  device->queue = queue;
  device->frameBytes = channels * 2;
  device->segmentTicks = SDL_GetPerformanceCounter();

  char reason[256] = "";
  quietAlsa();
  if (SDL_InitSubSystem(SDL_INIT_AUDIO) == 0) {
    device->ownsAudioSubsystem = true;
    SDL_AudioSpec wanted = {};
    wanted.freq = sampleRate;
    wanted.format = AUDIO_S16SYS;
    wanted.channels = static_cast<Uint8>(channels);
    wanted.samples = periodFrames;
    wanted.callback = fillPeriod;
    wanted.userdata = device;
    // No changes allowed: SDL converts to whatever the hardware takes, so the callback always
    // sees 44100-Hz frames of the file's layout.
    SDL_AudioSpec obtained = {};
    device->id = SDL_OpenAudioDevice(nullptr, 0, &wanted, &obtained, 0);
    if (device->id == 0) {
      std::snprintf(reason, sizeof reason, "%s", SDL_GetError());
      SDL_QuitSubSystem(SDL_INIT_AUDIO);
      device->ownsAudioSubsystem = false;
    }
  } else {
    std::snprintf(reason, sizeof reason, "%s", SDL_GetError());
  }
  if (device->id == 0 && !openSilentDevice(device, reason[0] ? reason : "none found")) {
    platformHeapFree(device);
    return nullptr;
  }
  postAudioMessage(queue, platformAudioOpened, nullptr);
  if (device->id != 0) SDL_PauseAudioDevice(device->id, 0);
  return device;
}

bool platformWriteAudio(PlatformAudioDevice* device, const PlatformAudioBuffer* buffer) {
  if (!device || !buffer) return false;
  uint32_t bytes = buffer->bytes - buffer->bytes % static_cast<uint32_t>(device->frameBytes);
  lockDevice(device);
  // A silent device that ran dry starts playing this buffer now, not when it ran dry.
  if (device->silentLock) consumeSilently(device, SDL_GetPerformanceCounter());
  bool taken = device->count < bufferLimit;
  if (taken) {
    int slot = (device->head + device->count) % bufferLimit;
    device->buffers[slot] = buffer;
    device->copies[slot] = {buffer->samples, bytes};
    device->count += 1;
  }
  unlockDevice(device);
  return taken;
}

void platformPauseAudio(PlatformAudioDevice* device) {
  if (!device) return;
  if (device->silentLock) {
    lockDevice(device);
    consumeSilently(device, SDL_GetPerformanceCounter());
    device->silentPaused = true;
    unlockDevice(device);
    return;
  }
  SDL_PauseAudioDevice(device->id, 1);
  SDL_LockAudioDevice(device->id);
  freezeClock(device, heardFrames(device, SDL_GetPerformanceCounter()));
  SDL_UnlockAudioDevice(device->id);
}

void platformRestartAudio(PlatformAudioDevice* device) {
  if (!device) return;
  if (device->silentLock) {
    lockDevice(device);
    if (device->silentPaused) {
      device->silentPaused = false;
      restartSilentClock(device, SDL_GetPerformanceCounter());
    }
    unlockDevice(device);
    return;
  }
  SDL_PauseAudioDevice(device->id, 0);
}

void platformResetAudio(PlatformAudioDevice* device) {
  if (!device) return;
  lockDevice(device);
  dropBuffers(device);
  device->handedFrames = 0;
  freezeClock(device, 0);
  device->consumedFrames = 0;
  restartSilentClock(device, SDL_GetPerformanceCounter());
  unlockDevice(device);
}

void platformCloseAudioDevice(PlatformAudioDevice* device) {
  if (!device) return;
  if (device->silentLock) {
    SDL_AtomicSet(&device->silentRunning, 0);
    SDL_WaitThread(device->silentThread, nullptr);
    SDL_DestroyMutex(device->silentLock);
  } else {
    // Closing waits for the callback thread, so nothing touches the device afterwards.
    SDL_CloseAudioDevice(device->id);
  }
  dropBuffers(device);
  postAudioMessage(device->queue, platformAudioClosed, nullptr);
  if (device->ownsAudioSubsystem) SDL_QuitSubSystem(SDL_INIT_AUDIO);
  platformHeapFree(device);
}

uint32_t platformAudioPosition(PlatformAudioDevice* device) {
  if (!device) return 0;
  lockDevice(device);
  uint64_t heard = 0;
  if (device->silentLock) {
    consumeSilently(device, SDL_GetPerformanceCounter());
    heard = device->consumedFrames;
  } else {
    heard = heardFrames(device, SDL_GetPerformanceCounter());
  }
  unlockDevice(device);
  // Like a 32-bit sample counter, the position wraps after about 27 hours.
  return static_cast<uint32_t>(heard);
}
