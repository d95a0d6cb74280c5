// process.cpp — heap, exit, sleep and threads of the SDL2 backend.
#include <SDL.h>

#include <unistd.h>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "platform/platform.h"
#include "platform/sdl2/backend.h"

namespace {

// Each block carries its size in front so that a reallocation can zero-fill its growth,
// as a Win32 process heap does.
struct alignas(16) BlockHeader {
  size_t bytes;
};

BlockHeader* headerOf(void* block) { return static_cast<BlockHeader*>(block) - 1; }

// No process can hold more than its user address space (47 bits on x86-64 and arm64);
// such a request is refused here rather than handed to an allocator that may abort on it
// (AddressSanitizer's does, unless told otherwise).
constexpr size_t largestBlock = size_t(1) << 47;

}  // namespace

void* platformHeapAlloc(size_t bytes) {
  if (bytes > largestBlock) return nullptr;
  auto* header = static_cast<BlockHeader*>(std::calloc(1, sizeof(BlockHeader) + bytes));
  if (!header) return nullptr;
  header->bytes = bytes;
  return header + 1;
}

void* platformHeapRealloc(void* block, size_t bytes) {
  if (!block) return platformHeapAlloc(bytes);
  if (bytes > largestBlock) return nullptr;
  size_t oldBytes = headerOf(block)->bytes;
  auto* header = static_cast<BlockHeader*>(std::realloc(headerOf(block), sizeof(BlockHeader) + bytes));
  if (!header) return nullptr;
  if (bytes > oldBytes) std::memset(reinterpret_cast<char*>(header + 1) + oldBytes, 0, bytes - oldBytes);
  header->bytes = bytes;
  return header + 1;
}

void platformHeapFree(void* block) {
  if (block) std::free(headerOf(block));
}

void (*backendExitHook)() = nullptr;

namespace {

void (*exitCall)(int exitCode) = nullptr;

}  // namespace

void platformSetExitCall(void (*call)(int exitCode)) { exitCall = call; }

void platformExitProcess(int exitCode) {
  // Taken first, so that a call that ends the process itself does not come back here.
  if (void (*call)(int) = exitCall) {
    exitCall = nullptr;
    call(exitCode);
  }
  // Like ExitProcess: no destructors, no waiting for other threads. Unlike Windows, X keeps a
  // changed display mode after its client is gone, so the window code puts it back first.
  if (void (*hook)() = backendExitHook) {
    backendExitHook = nullptr;
    hook();
  }
  std::fflush(stdout);
  std::fflush(stderr);
  _exit(exitCode);
}

void platformSleep(uint32_t milliseconds) { SDL_Delay(milliseconds); }

uint64_t platformMilliseconds() { return SDL_GetTicks64(); }

bool platformWorkingDirectory(char* path, size_t bytes) {
  return bytes > 0 && getcwd(path, bytes) != nullptr;
}

bool platformExecutableDirectory(char* path, size_t bytes) {
  // SDL finds it through /proc/self/exe and ends it with a separator.
  char* base = SDL_GetBasePath();
  if (!base) return false;
  size_t length = std::strlen(base);
  while (length > 1 && base[length - 1] == '/') --length;
  bool fits = length < bytes;
  if (fits) {
    std::memcpy(path, base, length);
    path[length] = '\0';
  }
  SDL_free(base);
  return fits;
}

void platformWriteError(const char* text) {
  size_t length = std::strlen(text);
  while (length > 0) {
    ssize_t written = write(STDERR_FILENO, text, length);
    if (written <= 0) return;
    text += written;
    length -= static_cast<size_t>(written);
  }
}

struct PlatformThread {
  SDL_Thread* thread;
  SDL_sem* finished;  // posted by the thread as it ends, so that a wait can time out
  PlatformThreadEntry entry;
  void* argument;
  bool joined;
};

namespace {

int threadTrampoline(void* data) {
  auto* thread = static_cast<PlatformThread*>(data);
  uint32_t result = thread->entry(thread->argument);
  SDL_SemPost(thread->finished);
  return static_cast<int>(result);
}

}  // namespace

PlatformThread* platformStartThread(PlatformThreadEntry entry, void* argument) {
  auto* thread = static_cast<PlatformThread*>(platformHeapAlloc(sizeof(PlatformThread)));
  if (!thread) return nullptr;
  thread->finished = SDL_CreateSemaphore(0);
  thread->entry = entry;
  thread->argument = argument;
  if (!thread->finished) {
    platformHeapFree(thread);
    return nullptr;
  }
  thread->thread = SDL_CreateThread(threadTrampoline, "show", thread);
  if (!thread->thread) {
    SDL_DestroySemaphore(thread->finished);
    platformHeapFree(thread);
    return nullptr;
  }
  return thread;
}

bool platformWaitThread(PlatformThread* thread, uint32_t timeoutMilliseconds) {
  if (!thread) return true;
  if (thread->joined) return true;
  if (SDL_SemWaitTimeout(thread->finished, timeoutMilliseconds) != 0) return false;
  SDL_WaitThread(thread->thread, nullptr);
  thread->joined = true;
  return true;
}

bool platformCloseThread(PlatformThread* thread) {
  if (!thread) return true;
  // The thread posts its semaphore on the way out, so both must outlive it.
  if (!thread->joined) return false;
  SDL_DestroySemaphore(thread->finished);
  platformHeapFree(thread);
  return true;
}
