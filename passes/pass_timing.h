// pass_timing.h — hooks a profiler hangs around every pass a pipeline executes and around the
// named pieces of a scene's own work. The player leaves them unset; the render tool's --profile
// fills them to time each pass position and each piece.
#pragma once

#include <cstdint>

struct PassTimingHooks {
  // Before the pass's GL work is issued and after it; pipeline tells the pipelines apart.
  void (*beginPass)(const void* pipeline, int32_t position) = nullptr;
  void (*endPass)(const void* pipeline, int32_t position) = nullptr;
  // Around a named piece of GL work inside a pass, such as one compute dispatch of a scene.
  void (*beginSection)(const char* name) = nullptr;
  void (*endSection)(const char* name) = nullptr;
};

extern PassTimingHooks passTimingHooks;  // unset members: nothing is timed

// What a pipeline's run calls around each pass it executes.
inline void beginPassTiming(const void* pipeline, int32_t position) {
  if (passTimingHooks.beginPass) passTimingHooks.beginPass(pipeline, position);
}
inline void endPassTiming(const void* pipeline, int32_t position) {
  if (passTimingHooks.endPass) passTimingHooks.endPass(pipeline, position);
}
// What a scene calls around a piece of its work worth timing on its own.
inline void beginSectionTiming(const char* name) {
  if (passTimingHooks.beginSection) passTimingHooks.beginSection(name);
}
inline void endSectionTiming(const char* name) {
  if (passTimingHooks.endSection) passTimingHooks.endSection(name);
}
