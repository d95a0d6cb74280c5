// pass_timing.cpp — the profiler hooks, unset until a tool sets them.
#include "passes/pass_timing.h"

PassTimingHooks passTimingHooks;
