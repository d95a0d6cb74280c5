// memory.cpp — the process-heap allocator, the byte primitives and the system's new/delete.
#include "core/memory.h"

#include <new>

#include "core/fatal.h"
#include "platform/platform.h"

// Puts typed and untyped allocation on one platform heap. The Try functions hand a refused request
// back as null, while memAlloc and memRealloc turn that null into a fatal stop. The replaced new
// operators split the same way: the plain forms stop, the nothrow forms return null. Every delete
// form ends in memFree. The byte primitives below work on raw memory and keep no state.
void* memTryAlloc(size_t bytes) { return platformHeapAlloc(bytes); }

void* memTryRealloc(void* pointer, size_t bytes) {
  if (!pointer) return platformHeapAlloc(bytes);
  return platformHeapRealloc(pointer, bytes);
}

void* memAlloc(size_t bytes) {
  void* block = platformHeapAlloc(bytes);
  if (!block) fatalStop("out of memory: the heap refused a block of %zu bytes", bytes);
  return block;
}

void* memRealloc(void* pointer, size_t bytes) {
  void* block = memTryRealloc(pointer, bytes);
  if (!block) fatalStop("out of memory: the heap refused to grow a block to %zu bytes", bytes);
  return block;
}

void memFree(void* pointer) { platformHeapFree(pointer); }

// Ascending order matters when the ranges overlap: moving data to a lower address works, but
// copying three bytes from p to p + 1 repeats the first byte.
void* memCopy(void* destination, const void* source, size_t n) {
  auto* to = static_cast<unsigned char*>(destination);
  const auto* from = static_cast<const unsigned char*>(source);
  for (size_t i = 0; i < n; ++i) to[i] = from[i];
  return destination;
}

void* memFill(void* destination, int value, size_t n) {
  auto* to = static_cast<unsigned char*>(destination);
  auto byte = static_cast<unsigned char>(value);
  // Multiplying repeats the low byte in all four positions: 0xAB becomes 0xABABABAB.
  uint32_t word = byte * 0x01010101u;
  size_t words = n / 4;
  // Going through memCopy lets the destination have any alignment.
  for (size_t i = 0; i < words; ++i) memCopy(to + 4 * i, &word, 4);
  // Finishes the remainder: for n = 10, two words cover bytes 0 to 7 and this loop writes 8 and 9.
  for (size_t i = words * 4; i < n; ++i) to[i] = byte;
  return destination;
}

int memCompare(const void* a, const void* b, size_t n) {
  const auto* left = static_cast<const signed char*>(a);
  const auto* right = static_cast<const signed char*>(b);
  for (size_t i = 0; i < n; ++i) {
    // Signed order puts 0x80 (−128) before 0x7F (127), the reverse of the standard memcmp.
    if (left[i] != right[i]) return left[i] > right[i] ? 1 : -1;
  }
  return 0;
}

// The terminator is not counted; text must be non-null and zero-terminated, since the first byte
// is read unconditionally.
uint32_t stringLength(const char* text) {
  uint32_t length = 0;
  while (text[length]) ++length;
  return length;
}

// The system's new and delete: objects start as all-zero bytes before their constructors
// run, and a refused block is an orderly stop instead of an exception.
void* operator new(size_t bytes) { return memAlloc(bytes ? bytes : 1); }
// A zero-byte request asks for one byte, because new must return a non-null pointer even then.
void* operator new[](size_t bytes) { return memAlloc(bytes ? bytes : 1); }
void* operator new(size_t bytes, const std::nothrow_t&) noexcept { return memTryAlloc(bytes ? bytes : 1); }
void* operator new[](size_t bytes, const std::nothrow_t&) noexcept { return memTryAlloc(bytes ? bytes : 1); }
void operator delete(void* pointer) noexcept { memFree(pointer); }
void operator delete[](void* pointer) noexcept { memFree(pointer); }
void operator delete(void* pointer, size_t) noexcept { memFree(pointer); }
void operator delete[](void* pointer, size_t) noexcept { memFree(pointer); }
void operator delete(void* pointer, const std::nothrow_t&) noexcept { memFree(pointer); }
void operator delete[](void* pointer, const std::nothrow_t&) noexcept { memFree(pointer); }
