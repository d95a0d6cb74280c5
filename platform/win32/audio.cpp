// audio.cpp — the wave-out device (winmm) with its notifications in the opening thread's own
// message queue, and the silent device that stands in where no wave-out device opens.
#include <windows.h>
// After windows.h, whose types it uses.
#include <mmsystem.h>

#include <cstdio>

#include "platform/platform.h"

namespace {

const DWORD sampleRate = 44100;
const int bufferLimit = 32;
const DWORD silentWakeMilliseconds = 5;  // how often the silent device retires played buffers
// The done message of a buffer that a reset or close took back itself (lParam: the buffer as
// written): posted before the call returns, so the caller sees every dropped buffer done at once.
const UINT droppedMessage = WM_APP + 0x51;
const DWORD resetWaitMilliseconds = 1000;  // how long a reset waits for the driver to let go of a buffer

}  // namespace

// A wave-out header and the device it belongs to: a done message names only the header.
struct AudioHeader {
  WAVEHDR header;  // first, so that the message's header is the record's address
  PlatformAudioDevice* device;
  // Written and not yet reported done. A done message for a header that is not in flight, or not
  // marked done, is a stale one of a buffer that a reset already reported.
  bool inFlight;
};

// The queue is the opening thread's message queue: the device posts MM_WOM_OPEN, MM_WOM_DONE
// and MM_WOM_CLOSE there (CALLBACK_THREAD), and the silent device posts the same messages.
struct PlatformAudioQueue {
  DWORD threadId;
  PlatformAudioDevice* closing;  // closed devices, freed when their MM_WOM_CLOSE is read
};

struct PlatformAudioDevice {
  HWAVEOUT waveOut;  // null for the silent device
  PlatformAudioQueue* queue;
  uint32_t frameBytes;
  PlatformAudioDevice* nextClosing;

  // The headers, a ring in the order written; only the opening thread writes and retires them.
  AudioHeader headers[bufferLimit];
  int nextHeader;
  int outstanding;  // written, and their done message not read yet
  // Guards paused and the deferred headers (a restart may come from another thread), and the
  // silent device's fields below.
  CRITICAL_SECTION lock;
  bool paused;
  // The last headers written while the wave-out device was paused, kept from the driver until it
  // restarts: Wine's driver counts, and may play, a buffer written while paused.
  int deferredCount;

  // The silent device: a thread of its own consumes the buffers at real time by the
  // performance counter, from an anchor; running dry or a pause moves the anchor, so silence is
  // not counted. consumedFrames is its position. Guarded by lock.
  bool silent;
  HANDLE silentThread;
  volatile LONG silentRunning;
  int silentHead;   // the header playing now
  int silentCount;  // headers not yet wholly played
  uint32_t headOffset;
  uint64_t consumedFrames;
  uint64_t anchorFrames;
  uint64_t anchorTicks;
};

namespace {

uint64_t performanceCounter() {
  LARGE_INTEGER now;
  QueryPerformanceCounter(&now);
  return static_cast<uint64_t>(now.QuadPart);
}

// Frames that play at the sample rate from one performance counter value to another.
uint64_t framesBetween(uint64_t from, uint64_t to) {
  LARGE_INTEGER frequency;
  QueryPerformanceFrequency(&frequency);
  uint64_t perSecond = static_cast<uint64_t>(frequency.QuadPart);
  uint64_t elapsed = to > from ? to - from : 0;
  // Split so that elapsed × rate cannot overflow even after years of uptime.
  return elapsed / perSecond * sampleRate + elapsed % perSecond * sampleRate / perSecond;
}

void postToQueue(PlatformAudioDevice* device, UINT message, LPARAM parameter) {
  PostThreadMessageA(device->queue->threadId, message, 0, parameter);
}

void restartSilentClock(PlatformAudioDevice* device, uint64_t now) {
  device->anchorFrames = device->consumedFrames;
  device->anchorTicks = now;
}

// The silent device plays up to now: the frames due since the anchor, as far as buffers hold
// them, each buffer reported done once wholly played. Called under the device's lock.
void consumeSilently(PlatformAudioDevice* device, uint64_t now) {
  if (device->paused) return;
  uint64_t due = device->anchorFrames + framesBetween(device->anchorTicks, now);
  while (device->consumedFrames < due && device->silentCount > 0) {
    WAVEHDR& header = device->headers[device->silentHead].header;
    uint64_t left = (header.dwBufferLength - device->headOffset) / device->frameBytes;
    uint64_t take = left < due - device->consumedFrames ? left : due - device->consumedFrames;
    device->consumedFrames += take;
    device->headOffset += static_cast<uint32_t>(take) * device->frameBytes;
    if (device->headOffset == header.dwBufferLength) {
      header.dwFlags |= WHDR_DONE;
      postToQueue(device, MM_WOM_DONE, reinterpret_cast<LPARAM>(&header));
      device->silentHead = (device->silentHead + 1) % bufferLimit;
      device->silentCount -= 1;
      device->headOffset = 0;
    }
  }
  // Run dry: what plays from here on starts now, not at the anchor.
  if (device->consumedFrames < due) restartSilentClock(device, now);
}

// The silent device stops playing what it holds. Called under the device's lock.
void dropSilently(PlatformAudioDevice* device) {
  device->silentHead = device->nextHeader;
  device->silentCount = 0;
  device->headOffset = 0;
}

DWORD WINAPI silentThreadMain(void* argument) {
  auto* device = static_cast<PlatformAudioDevice*>(argument);
  while (InterlockedCompareExchange(&device->silentRunning, 1, 1) == 1) {
    EnterCriticalSection(&device->lock);
    consumeSilently(device, performanceCounter());
    LeaveCriticalSection(&device->lock);
    Sleep(silentWakeMilliseconds);
  }
  return 0;
}

// Where no wave-out device opens, the show still plays: silently, on a device that consumes the
// samples at real time, so that the music stays the show's clock.
bool openSilentDevice(PlatformAudioDevice* device, MMRESULT refusal) {
  device->silent = true;
  restartSilentClock(device, performanceCounter());
  device->silentRunning = 1;
  device->silentThread = CreateThread(nullptr, 0, silentThreadMain, device, 0, nullptr);
  if (!device->silentThread) return false;
  char reason[MAXERRORLENGTH] = "";
  if (waveOutGetErrorTextA(refusal, reason, sizeof reason) != MMSYSERR_NOERROR)
    std::snprintf(reason, sizeof reason, "wave-out error %u", refusal);
  char line[512];
  std::snprintf(line, sizeof line, "show: no audio device (%s); playing silently, timed by the clock\n",
                reason);
  platformWriteError(line);
  postToQueue(device, MM_WOM_OPEN, 0);
  return true;
}

void lockDevice(PlatformAudioDevice* device) { EnterCriticalSection(&device->lock); }

void unlockDevice(PlatformAudioDevice* device) { LeaveCriticalSection(&device->lock); }

// Deferred headers were never the driver's: they are done as soon as they are dropped. Called
// under the device's lock.
void dropDeferred(PlatformAudioDevice* device) {
  for (int i = 0; i < device->deferredCount; ++i)
    device->headers[(device->nextHeader - 1 - i + bufferLimit) % bufferLimit].header.dwFlags |= WHDR_DONE;
  device->deferredCount = 0;
}

// True when the header is in flight and its device is done with it.
bool doneWith(PlatformAudioDevice* device, AudioHeader& slot) {
  lockDevice(device);
  bool done = slot.inFlight && (slot.header.dwFlags & WHDR_DONE);
  unlockDevice(device);
  return done;
}

void retire(PlatformAudioDevice* device, AudioHeader& slot) {
  if (!device->silent && (slot.header.dwFlags & WHDR_PREPARED))
    waveOutUnprepareHeader(device->waveOut, &slot.header, sizeof slot.header);
  slot.inFlight = false;
  device->outstanding -= 1;
}

// After a reset or before a close: every header still in flight, oldest first, is retired here
// and its done message posted now, rather than left to the driver's notifications, which may
// follow the call's return (they are then stale and skipped). waveOutReset marks every header it
// returns done; one the driver still holds cannot be given back, and comes back by its own done
// message instead.
void dropInFlight(PlatformAudioDevice* device) {
  const int first = device->nextHeader - device->outstanding + bufferLimit;
  const int count = device->outstanding;
  for (int i = 0; i < count; ++i) {
    AudioHeader& slot = device->headers[(first + i) % bufferLimit];
    if (!slot.inFlight) continue;
    if (!device->silent) {
      uint64_t start = GetTickCount64();
      while (!(slot.header.dwFlags & WHDR_DONE) && GetTickCount64() - start < resetWaitMilliseconds) Sleep(1);
      if (!(slot.header.dwFlags & WHDR_DONE)) {
        platformWriteError("show: the wave-out device kept a buffer after a reset\n");
        continue;
      }
    }
    retire(device, slot);
    postToQueue(device, droppedMessage, static_cast<LPARAM>(slot.header.dwUser));
  }
}

void freeDevice(PlatformAudioDevice* device) {
  DeleteCriticalSection(&device->lock);
  platformHeapFree(device);
}

// The closed device that this MM_WOM_CLOSE comes from, taken off the queue's list.
PlatformAudioDevice* takeClosing(PlatformAudioQueue* queue, const MSG& message) {
  for (PlatformAudioDevice** link = &queue->closing; *link; link = &(*link)->nextClosing) {
    PlatformAudioDevice* device = *link;
    bool match = device->silent ? message.lParam == reinterpret_cast<LPARAM>(device)
                                : message.wParam == reinterpret_cast<WPARAM>(device->waveOut);
    if (match) {
      *link = device->nextClosing;
      return device;
    }
  }
  return nullptr;
}

}  // namespace

PlatformAudioQueue* platformCreateAudioQueue() {
  auto* queue = static_cast<PlatformAudioQueue*>(platformHeapAlloc(sizeof(PlatformAudioQueue)));
  if (!queue) return nullptr;
  queue->threadId = GetCurrentThreadId();
  // A thread has a message queue only once it asks for a message; posts before that are lost.
  MSG message;
  PeekMessageA(&message, nullptr, WM_USER, WM_USER, PM_NOREMOVE);
  return queue;
}

void platformDestroyAudioQueue(PlatformAudioQueue* queue) {
  if (!queue) return;
  while (PlatformAudioDevice* device = queue->closing) {
    queue->closing = device->nextClosing;
    freeDevice(device);
  }
  platformHeapFree(queue);
}

bool platformWaitAudioMessage(PlatformAudioQueue* queue, uint32_t timeoutMilliseconds) {
  if (!queue) return false;
  DWORD start = GetTickCount();
  MSG message;
  // The wait wakes only for what arrived since the queue was last looked at, and also for
  // sent messages: look before and after each wait, and wait out the rest of the timeout.
  for (;;) {
    if (PeekMessageA(&message, nullptr, 0, 0, PM_NOREMOVE)) return true;
    DWORD elapsed = GetTickCount() - start;
    if (elapsed >= timeoutMilliseconds) return false;
    MsgWaitForMultipleObjects(0, nullptr, FALSE, timeoutMilliseconds - elapsed, QS_ALLINPUT);
  }
}

bool platformPeekAudioMessage(PlatformAudioQueue* queue, PlatformAudioMessage* message) {
  if (!queue || !message) return false;
  MSG next;
  while (PeekMessageA(&next, nullptr, 0, 0, PM_REMOVE)) {
    switch (next.message) {
      case MM_WOM_OPEN:
        *message = PlatformAudioMessage{platformAudioOpened, nullptr};
        return true;
      case MM_WOM_DONE: {
        // The header's device is not freed yet: its done messages come before its close message.
        auto* slot = reinterpret_cast<AudioHeader*>(next.lParam);
        PlatformAudioDevice* device = slot->device;
        if (!doneWith(device, *slot)) break;  // already reported by a reset or close
        retire(device, *slot);
        *message = PlatformAudioMessage{platformAudioDone,
                                        reinterpret_cast<const PlatformAudioBuffer*>(slot->header.dwUser)};
        return true;
      }
      case droppedMessage:
        *message = PlatformAudioMessage{platformAudioDone,
                                        reinterpret_cast<const PlatformAudioBuffer*>(next.lParam)};
        return true;
      case MM_WOM_CLOSE:
        if (PlatformAudioDevice* device = takeClosing(queue, next)) freeDevice(device);
        *message = PlatformAudioMessage{platformAudioClosed, nullptr};
        return true;
      default:
        // Anything else the thread receives is handled as a message loop would.
        TranslateMessage(&next);
        DispatchMessageA(&next);
        break;
    }
  }
  return false;
}

PlatformAudioDevice* platformOpenAudioDevice(int channels, PlatformAudioQueue* queue) {
  if (channels < 1 || channels > 255 || !queue) return nullptr;
  auto* device = static_cast<PlatformAudioDevice*>(platformHeapAlloc(sizeof(PlatformAudioDevice)));
  if (!device) return nullptr;
  device->queue = queue;
  device->frameBytes = static_cast<uint32_t>(channels) * 2;
  InitializeCriticalSection(&device->lock);

  WAVEFORMATEX format = {};
  format.wFormatTag = WAVE_FORMAT_PCM;
  format.nChannels = static_cast<WORD>(channels);
  format.nSamplesPerSec = sampleRate;
  format.wBitsPerSample = 16;
  format.nBlockAlign = static_cast<WORD>(channels * 2);
  format.nAvgBytesPerSec = sampleRate * format.nBlockAlign;
  // The first device; the mapper, which converts for a device that cannot take the format
  // itself, where that one refuses.
  MMRESULT result = waveOutOpen(&device->waveOut, 0, &format, queue->threadId, 0, CALLBACK_THREAD);
  if (result != MMSYSERR_NOERROR) {
    MMRESULT mapped =
        waveOutOpen(&device->waveOut, WAVE_MAPPER, &format, queue->threadId, 0, CALLBACK_THREAD);
    if (mapped == MMSYSERR_NOERROR) result = mapped;
  }
  if (result != MMSYSERR_NOERROR) {
    device->waveOut = nullptr;
    if (!openSilentDevice(device, result)) {
      freeDevice(device);
      return nullptr;
    }
  }
  return device;
}

bool platformWriteAudio(PlatformAudioDevice* device, const PlatformAudioBuffer* buffer) {
  if (!device || !buffer || device->outstanding >= bufferLimit) return false;
  AudioHeader& slot = device->headers[device->nextHeader];
  slot.device = device;
  WAVEHDR& header = slot.header;
  header = WAVEHDR{};
  header.lpData = reinterpret_cast<LPSTR>(const_cast<int16_t*>(buffer->samples));
  header.dwBufferLength = buffer->bytes - buffer->bytes % device->frameBytes;
  header.dwUser = reinterpret_cast<DWORD_PTR>(buffer);
  if (device->silent) {
    EnterCriticalSection(&device->lock);
    // A silent device that ran dry starts playing this buffer now, not when it ran dry.
    consumeSilently(device, performanceCounter());
    slot.inFlight = true;
    device->silentCount += 1;
  } else {
    if (waveOutPrepareHeader(device->waveOut, &header, sizeof header) != MMSYSERR_NOERROR) return false;
    EnterCriticalSection(&device->lock);
    if (device->paused) {
      device->deferredCount += 1;  // handed to the driver by the restart
    } else if (waveOutWrite(device->waveOut, &header, sizeof header) != MMSYSERR_NOERROR) {
      LeaveCriticalSection(&device->lock);
      waveOutUnprepareHeader(device->waveOut, &header, sizeof header);
      return false;
    }
    slot.inFlight = true;
  }
  // Under the lock: a restart on another thread finds the deferred headers from the ring's end.
  device->nextHeader = (device->nextHeader + 1) % bufferLimit;
  device->outstanding += 1;
  LeaveCriticalSection(&device->lock);
  return true;
}

void platformPauseAudio(PlatformAudioDevice* device) {
  if (!device) return;
  lockDevice(device);
  if (device->silent) consumeSilently(device, performanceCounter());
  device->paused = true;
  if (!device->silent) waveOutPause(device->waveOut);
  unlockDevice(device);
}

void platformRestartAudio(PlatformAudioDevice* device) {
  if (!device) return;
  lockDevice(device);
  bool wasPaused = device->paused;
  device->paused = false;
  if (device->silent && wasPaused) restartSilentClock(device, performanceCounter());
  if (!device->silent) {
    // What was written while paused goes to the driver now, in the order written; a header the
    // driver refuses comes back done as it would have after playing.
    for (int i = device->deferredCount; i > 0; --i) {
      WAVEHDR& header = device->headers[(device->nextHeader - i + bufferLimit) % bufferLimit].header;
      if (waveOutWrite(device->waveOut, &header, sizeof header) != MMSYSERR_NOERROR) {
        header.dwFlags |= WHDR_DONE;
        postToQueue(device, MM_WOM_DONE, reinterpret_cast<LPARAM>(&header));
      }
    }
    device->deferredCount = 0;
    waveOutRestart(device->waveOut);
  }
  unlockDevice(device);
}

void platformResetAudio(PlatformAudioDevice* device) {
  if (!device) return;
  if (device->silent) {
    EnterCriticalSection(&device->lock);
    dropSilently(device);
    device->consumedFrames = 0;
    restartSilentClock(device, performanceCounter());
    LeaveCriticalSection(&device->lock);
  } else {
    // Every queued header comes back marked done and the position goes to 0. Whether the
    // device is left playing or stopped differs between systems: it is set as it was.
    EnterCriticalSection(&device->lock);
    waveOutReset(device->waveOut);
    dropDeferred(device);
    if (device->paused) {
      waveOutPause(device->waveOut);
    } else {
      waveOutRestart(device->waveOut);
    }
    LeaveCriticalSection(&device->lock);
  }
  dropInFlight(device);
}

void platformCloseAudioDevice(PlatformAudioDevice* device) {
  if (!device) return;
  if (device->silent) {
    InterlockedExchange(&device->silentRunning, 0);
    WaitForSingleObject(device->silentThread, INFINITE);
    CloseHandle(device->silentThread);
    dropSilently(device);
  } else {
    EnterCriticalSection(&device->lock);
    waveOutReset(device->waveOut);
    dropDeferred(device);
    LeaveCriticalSection(&device->lock);
  }
  dropInFlight(device);
  // Freed once its close message is read: the done messages before it still name its headers.
  device->nextClosing = device->queue->closing;
  device->queue->closing = device;
  if (device->silent) {
    postToQueue(device, MM_WOM_CLOSE, reinterpret_cast<LPARAM>(device));
  } else if (waveOutClose(device->waveOut) != MMSYSERR_NOERROR) {
    // No close message will come from the device: send the one the caller waits for.
    PostThreadMessageA(device->queue->threadId, MM_WOM_CLOSE, reinterpret_cast<WPARAM>(device->waveOut), 0);
  }
}

uint32_t platformAudioPosition(PlatformAudioDevice* device) {
  if (!device) return 0;
  if (device->silent) {
    EnterCriticalSection(&device->lock);
    consumeSilently(device, performanceCounter());
    uint64_t heard = device->consumedFrames;
    LeaveCriticalSection(&device->lock);
    // Like the device's 32-bit sample counter, the position wraps after about 27 hours.
    return static_cast<uint32_t>(heard);
  }
  MMTIME time = {};
  time.wType = TIME_SAMPLES;
  if (waveOutGetPosition(device->waveOut, &time, sizeof time) != MMSYSERR_NOERROR) return 0;
  // A driver may answer in another unit than the one asked for.
  if (time.wType == TIME_SAMPLES) return time.u.sample;
  if (time.wType == TIME_BYTES) return time.u.cb / device->frameBytes;
  return 0;
}
