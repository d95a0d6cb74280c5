// process.cpp — heap, exit, sleep, standard error and threads of the Win32 backend (kernel32).
#include <windows.h>

#include "platform/platform.h"

void* platformHeapAlloc(size_t bytes) { return HeapAlloc(GetProcessHeap(), HEAP_ZERO_MEMORY, bytes); }

void* platformHeapRealloc(void* block, size_t bytes) {
  if (!block) return platformHeapAlloc(bytes);
  // The process heap zero-fills the growth itself and keeps the block when it refuses.
  return HeapReAlloc(GetProcessHeap(), HEAP_ZERO_MEMORY, block, bytes);
}

void platformHeapFree(void* block) {
  if (block) HeapFree(GetProcessHeap(), 0, block);
}

void platformExitProcess(int exitCode) {
  // The display mode changed for the full-screen window is the system's to restore as the
  // process ends.
  ExitProcess(static_cast<UINT>(exitCode));
}

void platformSleep(uint32_t milliseconds) { Sleep(milliseconds); }

bool platformWorkingDirectory(char* path, size_t bytes) {
  if (bytes == 0) return false;
  DWORD size = bytes > MAXDWORD ? MAXDWORD : static_cast<DWORD>(bytes);
  // The length without the terminator when it fits; the size it would need otherwise.
  DWORD length = GetCurrentDirectoryA(size, path);
  return length > 0 && length < size;
}

void platformWriteError(const char* text) {
  HANDLE error = GetStdHandle(STD_ERROR_HANDLE);
  if (error == nullptr || error == INVALID_HANDLE_VALUE) return;
  DWORD length = lstrlenA(text);
  while (length > 0) {
    DWORD written = 0;
    if (!WriteFile(error, text, length, &written, nullptr) || written == 0) return;
    text += written;
    length -= written;
  }
}

struct PlatformThread {
  HANDLE handle;
  PlatformThreadEntry entry;
  void* argument;
  bool ended;  // a wait saw the thread end
};

namespace {

DWORD WINAPI threadTrampoline(void* data) {
  auto* thread = static_cast<PlatformThread*>(data);
  return thread->entry(thread->argument);
}

}  // namespace

PlatformThread* platformStartThread(PlatformThreadEntry entry, void* argument) {
  auto* thread = static_cast<PlatformThread*>(platformHeapAlloc(sizeof(PlatformThread)));
  if (!thread) return nullptr;
  thread->entry = entry;
  thread->argument = argument;
  thread->handle = CreateThread(nullptr, 0, threadTrampoline, thread, 0, nullptr);
  if (!thread->handle) {
    platformHeapFree(thread);
    return nullptr;
  }
  return thread;
}

bool platformWaitThread(PlatformThread* thread, uint32_t timeoutMilliseconds) {
  if (!thread || thread->ended) return true;
  if (WaitForSingleObject(thread->handle, timeoutMilliseconds) != WAIT_OBJECT_0) return false;
  thread->ended = true;
  return true;
}

bool platformCloseThread(PlatformThread* thread) {
  if (!thread) return true;
  // The trampoline reads the record until the thread ends.
  if (!thread->ended) return false;
  CloseHandle(thread->handle);
  platformHeapFree(thread);
  return true;
}
