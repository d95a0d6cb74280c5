// program_switches.h — the switches of the post-processing programs that a pass fixes in a copy
// of its program while they hold a value that turns an effect off, and the loop counts it fixes.
#pragma once

#include <cstdint>

// Makes current the copy of program i with the switches fixed that its values now turn off
// (depth of field with a largest blur of 1 or less, no overlay, no counter view, no vignette, a
// filmic curve without a power), so that the software renderer, which runs both sides of every
// branch, skips the code they leave out; and with the counts fixed that its loops run (the
// depth-of-field gathers' steps while they blur), so that those loops unroll. Program i, which
// must be current with its uniforms set, stays current when none applies.
void useSwitchedProgram(int32_t i);
