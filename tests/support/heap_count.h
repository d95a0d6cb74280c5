// heap_count.h — counts the blocks the player's heap hands out while counting is on. Only for
// test binaries linked with -Wl,--wrap=_Z17platformHeapAllocm -Wl,--wrap=_Z19platformHeapReallocPvm
// (cmake: show_counts_heap_blocks), whose every heap call then passes through it.
#pragma once

void startHeapCount();  // from zero
int stopHeapCount();    // blocks asked for since the start, allocations and reallocations
// True when a block the player's own allocator hands out is counted: the wrap is in place.
bool heapCountSeesThePlayersBlocks();
