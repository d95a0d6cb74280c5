// pass_timing.h — hooks a profiler hangs around every pass a pipeline executes. The player
// leaves them unset; the render tool's --profile fills them to time each pass position.
#pragma once

#include <cstdint>

struct PassTimingHooks {
  // Before the pass's GL work is issued and after it; pipeline tells the pipelines apart.
  void (*beginPass)(const void* pipeline, int32_t position) = nullptr;
  void (*endPass)(const void* pipeline, int32_t position) = nullptr;
};

extern PassTimingHooks passTimingHooks;  // unset members: nothing is timed

// What a pipeline's run calls around each pass it executes.
inline void beginPassTiming(const void* pipeline, int32_t position) {
  if (passTimingHooks.beginPass) passTimingHooks.beginPass(pipeline, position);
}
inline void endPassTiming(const void* pipeline, int32_t position) {
  if (passTimingHooks.endPass) passTimingHooks.endPass(pipeline, position);
}
