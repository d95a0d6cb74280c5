// process.cpp — heap, exit, sleep, standard error and threads of the Win32 backend (kernel32).
#include <io.h>
#include <windows.h>

#include <cstdint>
#include <cstdio>
#include <cstring>

#include "platform/platform.h"

namespace {

// The process heap aligns blocks to 8 bytes on 32-bit Windows; the player's blocks are aligned
// to 16, as the Linux backend's are. Each block is placed that far into a larger one, and the
// byte before it says how far.
constexpr size_t blockAlignment = 16;

unsigned char* alignedIn(void* base) {
  auto address = reinterpret_cast<uintptr_t>(base);
  return static_cast<unsigned char*>(base) + (blockAlignment - address % blockAlignment);
}

void* baseOf(void* block) {
  auto* bytes = static_cast<unsigned char*>(block);
  return bytes - bytes[-1];
}

}  // namespace

void* platformHeapAlloc(size_t bytes) {
  if (bytes > SIZE_MAX - blockAlignment) return nullptr;
  void* base = HeapAlloc(GetProcessHeap(), HEAP_ZERO_MEMORY, bytes + blockAlignment);
  if (!base) return nullptr;
  unsigned char* block = alignedIn(base);
  block[-1] = static_cast<unsigned char>(block - static_cast<unsigned char*>(base));
  return block;
}

void* platformHeapRealloc(void* block, size_t bytes) {
  if (!block) return platformHeapAlloc(bytes);
  if (bytes > SIZE_MAX - blockAlignment) return nullptr;
  void* base = baseOf(block);
  size_t offset = static_cast<unsigned char*>(block) - static_cast<unsigned char*>(base);
  size_t oldBytes = HeapSize(GetProcessHeap(), 0, base) - offset;
  // The heap zero-fills its own growth and keeps the block when it refuses.
  void* moved = HeapReAlloc(GetProcessHeap(), HEAP_ZERO_MEMORY, base, bytes + blockAlignment);
  if (!moved) return nullptr;
  unsigned char* aligned = alignedIn(moved);
  size_t kept = oldBytes < bytes ? oldBytes : bytes;
  // A block that moved may sit at another distance from its alignment: the content follows it,
  // and what it leaves behind in the growth is cleared again.
  unsigned char* content = static_cast<unsigned char*>(moved) + offset;
  if (content != aligned) {
    std::memmove(aligned, content, kept);
    if (bytes > kept) std::memset(aligned + kept, 0, bytes - kept);
  }
  aligned[-1] = static_cast<unsigned char>(aligned - static_cast<unsigned char*>(moved));
  // The bytes past the block's end stay zero, so that a later growth over them reads as zeros.
  std::memset(aligned + bytes, 0, blockAlignment - aligned[-1]);
  return aligned;
}

void platformHeapFree(void* block) {
  if (block) HeapFree(GetProcessHeap(), 0, baseOf(block));
}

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
  // ExitProcess does not flush the C library's streams: --help, --version and --stats print
  // through them, and a pipe or file buffers what they print.
  std::fflush(stdout);
  std::fflush(stderr);
  // The display mode changed for the full-screen window is the system's to restore as the
  // process ends.
  ExitProcess(static_cast<UINT>(exitCode));
}

void platformSleep(uint32_t milliseconds) { Sleep(milliseconds); }

uint64_t platformMilliseconds() { return GetTickCount64(); }

bool platformWorkingDirectory(char* path, size_t bytes) {
  if (bytes == 0) return false;
  DWORD size = bytes > MAXDWORD ? MAXDWORD : static_cast<DWORD>(bytes);
  // The length without the terminator when it fits; the size it would need otherwise.
  DWORD length = GetCurrentDirectoryA(size, path);
  return length > 0 && length < size;
}

bool platformExecutableDirectory(char* path, size_t bytes) {
  if (bytes == 0) return false;
  DWORD size = bytes > MAXDWORD ? MAXDWORD : static_cast<DWORD>(bytes);
  // A path cut to fit comes back as long as the whole buffer.
  DWORD length = GetModuleFileNameA(nullptr, path, size);
  if (length == 0 || length >= size) return false;
  while (length > 0 && path[length - 1] != '\\' && path[length - 1] != '/') --length;
  if (length == 0) return false;
  path[length - 1] = '\0';
  return true;
}

namespace {

// A program of the windows subsystem starts without standard output and error when run from a
// console (cmd.exe does not hand them over as it does to a console program): then --help,
// --version and the notices would go nowhere. Those that are missing are taken from the console
// of the process that started it, where there is one; redirected ones, and Wine's, are kept.
bool attachParentConsole() {
  auto missing = [](DWORD which) {
    HANDLE handle = GetStdHandle(which);
    return handle == nullptr || handle == INVALID_HANDLE_VALUE;
  };
  bool outputMissing = missing(STD_OUTPUT_HANDLE), errorMissing = missing(STD_ERROR_HANDLE);
  if (!(outputMissing || errorMissing) || !AttachConsole(ATTACH_PARENT_PROCESS)) return false;
  if (outputMissing && std::freopen("CONOUT$", "w", stdout))
    SetStdHandle(STD_OUTPUT_HANDLE, reinterpret_cast<HANDLE>(_get_osfhandle(_fileno(stdout))));
  if (errorMissing && std::freopen("CONOUT$", "w", stderr)) {
    std::setvbuf(stderr, nullptr, _IONBF, 0);
    SetStdHandle(STD_ERROR_HANDLE, reinterpret_cast<HANDLE>(_get_osfhandle(_fileno(stderr))));
  }
  return true;
}

// Before main, so that the command line's first answer already has somewhere to go.
[[maybe_unused]] const bool attachedToConsole = attachParentConsole();

}  // namespace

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
