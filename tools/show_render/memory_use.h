// memory_use.h — what the process holds in memory, read after each pass of a repeated render.
#pragma once

#include <cstdint>
#include <string>

struct MemoryUse {
  int64_t residentKb = -1;      // resident set now (VmRSS); -1 when it cannot be read
  int64_t peakResidentKb = -1;  // the largest resident set since the last restartPeakResident (VmHWM)
  int64_t heapKb = -1;          // heap blocks handed out and not freed, arena and mapped alike
};

// The kernel's figures for this process and the C library's count of its heap.
MemoryUse readMemoryUse();

// Starts the peak over from the resident set now, so that the next reading's peak is that of
// the work in between. False where the kernel does not allow it: the peak then runs on.
bool restartPeakResident();

// "resident 612345 kB, peak 700000 kB, heap in use 300000 kB".
std::string describeMemoryUse(const MemoryUse& use);
