// platform.h — the operating-system services the player uses, one function each.
// Every backend (platform/sdl2/, later platform/win32/) fills this contract; nothing
// outside platform/ includes an operating-system or SDL header.
#pragma once

#include <cstddef>
#include <cstdint>

// ---- Process heap -----------------------------------------------------------------
// Blocks are zero-filled when allocated; a reallocation zero-fills the growth.

void* platformHeapAlloc(size_t bytes);                 // null when the heap refuses
void* platformHeapRealloc(void* block, size_t bytes);  // null when the heap refuses; block kept
void platformHeapFree(void* block);                    // null: nothing

// ---- Process ------------------------------------------------------------------------

[[noreturn]] void platformExitProcess(int exitCode);  // ends every thread at once
void platformSleep(uint32_t milliseconds);
void platformWriteError(const char* text);  // to standard error, unbuffered

// ---- Threads ------------------------------------------------------------------------

struct PlatformThread;
using PlatformThreadEntry = uint32_t (*)(void* argument);

PlatformThread* platformStartThread(PlatformThreadEntry entry, void* argument);  // null on failure
// True when the thread ended within the timeout; the handle stays valid either way.
bool platformWaitThread(PlatformThread* thread, uint32_t timeoutMilliseconds);
