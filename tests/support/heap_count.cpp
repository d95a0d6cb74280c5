// heap_count.cpp — the wrapped heap entry points of the player that count while counting is on.
#include "tests/support/heap_count.h"

#include <cstddef>

#include "core/dyn_array.h"

namespace {
// The linker's wrapping sends calls to the two heap functions here; each adds one request while
// counting is on, then forwards to the real function.
bool countingHeap = false;
int heapRequests = 0;
}  // namespace

extern "C" void* __real__Z17platformHeapAllocm(size_t bytes);
extern "C" void* __real__Z19platformHeapReallocPvm(void* block, size_t bytes);
extern "C" void* __wrap__Z17platformHeapAllocm(size_t bytes) {
  if (countingHeap) ++heapRequests;
  return __real__Z17platformHeapAllocm(bytes);
}
extern "C" void* __wrap__Z19platformHeapReallocPvm(void* block, size_t bytes) {
  if (countingHeap) ++heapRequests;
  return __real__Z19platformHeapReallocPvm(block, bytes);
}

void startHeapCount() {
  heapRequests = 0;
  countingHeap = true;
}

int stopHeapCount() {
  countingHeap = false;
  return heapRequests;
}

bool heapCountSeesThePlayersBlocks() {
  startHeapCount();
  // An empty DynArray must ask for exactly one block; if its allocation bypasses the wrap, the
  // count stays 0 and the result is false.
  DynArray<int> probe;
  return stopHeapCount() == 1;
}
