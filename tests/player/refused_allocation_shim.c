// refused_allocation_shim.c — preloaded into the player by the fault tests: the first calloc of
// at least SHOW_TEST_REFUSE_BYTES bytes that the executable itself makes (the player's heap
// takes every block with calloc) fails as an exhausted heap would; every other request, and
// every request of the libraries, goes to the allocator underneath.
#define _GNU_SOURCE
#include <dlfcn.h>
#include <link.h>
#include <stdatomic.h>
#include <stddef.h>
#include <stdint.h>
#include <stdlib.h>
#include <string.h>

typedef void* (*CallocFunction)(size_t, size_t);

// dlsym itself may ask for zeroed memory before the next calloc is known: a small static
// arena, never freed, serves those first requests.
static unsigned char bootstrapArena[4096] __attribute__((aligned(16)));
static size_t bootstrapUsed;
static int resolving;
static atomic_int refused;

static void* bootstrapCalloc(size_t bytes) {
  bytes = (bytes + 15) & ~(size_t)15;
  if (bytes > sizeof bootstrapArena - bootstrapUsed) return NULL;
  void* block = bootstrapArena + bootstrapUsed;
  bootstrapUsed += bytes;
  return block;
}

// The loaded segments of the executable, the first object the loader lists.
static uintptr_t executableStart, executableEnd;

static int findExecutable(struct dl_phdr_info* info, size_t size, void* unused) {
  (void)size;
  (void)unused;
  for (int i = 0; i < info->dlpi_phnum; ++i) {
    const ElfW(Phdr)* segment = &info->dlpi_phdr[i];
    if (segment->p_type != PT_LOAD) continue;
    uintptr_t start = info->dlpi_addr + segment->p_vaddr, end = start + segment->p_memsz;
    if (!executableStart || start < executableStart) executableStart = start;
    if (end > executableEnd) executableEnd = end;
  }
  return 1;
}

static int calledByTheExecutable(uintptr_t caller) {
  if (!executableEnd) dl_iterate_phdr(findExecutable, NULL);
  return caller >= executableStart && caller < executableEnd;
}

void* calloc(size_t count, size_t size) {
  static CallocFunction next;
  if (!next) {
    if (resolving) return count && size > SIZE_MAX / count ? NULL : bootstrapCalloc(count * size);
    resolving = 1;
    next = (CallocFunction)dlsym(RTLD_NEXT, "calloc");
    resolving = 0;
  }
  static long long threshold = -1;
  if (threshold < 0) {
    const char* text = getenv("SHOW_TEST_REFUSE_BYTES");
    threshold = text ? atoll(text) : 0;
  }
  if (threshold > 0 && count && size <= SIZE_MAX / count && count * size >= (size_t)threshold &&
      calledByTheExecutable((uintptr_t)__builtin_return_address(0)) && atomic_exchange(&refused, 1) == 0)
    return NULL;
  return next(count, size);
}

// Blocks of the arena must never reach the allocator underneath; a block freed while free
// itself is being looked up is left behind.
typedef void (*FreeFunction)(void*);
void free(void* block) {
  static FreeFunction next;
  static int resolvingFree;
  if ((unsigned char*)block >= bootstrapArena &&
      (unsigned char*)block < bootstrapArena + sizeof bootstrapArena)
    return;
  if (!next) {
    if (resolvingFree) return;
    resolvingFree = 1;
    next = (FreeFunction)dlsym(RTLD_NEXT, "free");
    resolvingFree = 0;
  }
  next(block);
}
