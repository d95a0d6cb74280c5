// memory_use.cpp — resident memory from /proc/self, the heap from glibc's mallinfo2 (or from the
// address sanitizer's allocator where it stands in).
#include "tools/show_render/memory_use.h"

#include <malloc.h>

#include <cstdio>
#include <cstring>

#if defined(__SANITIZE_ADDRESS__)
// The sanitizer runtime's count of what its allocator has handed out (its header is not
// installed with every compiler).
extern "C" size_t __sanitizer_get_current_allocated_bytes();
#endif

namespace {

// The kB figure of a "Name:   1234 kB" line, or -1.
int64_t statusField(const char* line, const char* name) {
  size_t length = std::strlen(name);
  if (std::strncmp(line, name, length) != 0 || line[length] != ':') return -1;
  long long kb = -1;
  return std::sscanf(line + length + 1, "%lld", &kb) == 1 ? kb : -1;
}

}  // namespace

MemoryUse readMemoryUse() {
  MemoryUse use;
  if (FILE* status = std::fopen("/proc/self/status", "r")) {
    char line[256];
    while (std::fgets(line, sizeof line, status)) {
      if (int64_t kb = statusField(line, "VmRSS"); kb >= 0) use.residentKb = kb;
      if (int64_t kb = statusField(line, "VmHWM"); kb >= 0) use.peakResidentKb = kb;
    }
    std::fclose(status);
  }
#if defined(__SANITIZE_ADDRESS__)
  // The sanitizer's allocator stands in for the C library's, whose count then stays empty.
  use.heapKb = static_cast<int64_t>(__sanitizer_get_current_allocated_bytes() / 1024);
#else
  struct mallinfo2 heap = mallinfo2();
  use.heapKb = static_cast<int64_t>((heap.uordblks + heap.hblkhd) / 1024);
#endif
  return use;
}

bool restartPeakResident() {
  // "5" to clear_refs resets the high-water mark of the resident set (Linux 4.0 and later).
  FILE* refs = std::fopen("/proc/self/clear_refs", "w");
  if (!refs) return false;
  bool written = std::fputs("5", refs) >= 0;
  return std::fclose(refs) == 0 && written;
}

std::string describeMemoryUse(const MemoryUse& use) {
  char text[160];
  std::snprintf(text, sizeof text, "resident %lld kB, peak %lld kB, heap in use %lld kB",
                static_cast<long long>(use.residentKb), static_cast<long long>(use.peakResidentKb),
                static_cast<long long>(use.heapKb));
  return text;
}
