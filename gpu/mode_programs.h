// mode_programs.h — copies of a program whose fragment stage runs in several pass modes, each
// built with its mode fixed, copies of a program with switches of its own fixed, and the
// hand-over of the uniforms set on the program to the copy that draws.
#pragma once

#include <GL/gl.h>

#include <cstdint>

// The pass modes a copy is built for; the ray-marching programs' pipeline positions.
constexpr int32_t copiedPassModes[] = {1, 2, 5, 8};

// The pixels a copy draws: all, or only the surfaces or only the sky where a depth test has
// chosen them (SURFACE_PIXELS or SKY_PIXELS defined: the other kind's shading goes from the copy,
// and it writes no depth, so that the test runs before it); or none, writing only the depth that
// parts them (PIXEL_MASK: 0 where the mode has a surface to shade, 1 elsewhere).
enum class ModePixels { all, surfaces, sky, mask };

// Makes current the copy of program i for pass mode `mode`, with every active uniform of the
// copy set to the value program i holds, so that whatever was set on program i draws alike.
// The scene switches program i declares (sky source, overlay, a debug view of 0) are fixed in
// the copy as the class of the value program i holds, one copy per class met, and so are the
// pixels it draws. A copy is built at its first use. Program i itself stays current when it
// has no pass modes (its fragment text has no PASS_MODE switch), for a mode outside
// copiedPassModes, and once it has been rebuilt from other texts than the table's. A copy that
// does not build stops the player with the driver's reason.
void useModeProgram(int32_t i, int32_t mode, ModePixels pixels = ModePixels::all);

// Makes current the copy of program i built with the #define lines of `defines` (fixed switches
// of its own, such as an effect that is off), with every active uniform of the copy set to the
// value program i holds, as useModeProgram does; one copy per text of defines met, up to eight
// a program, built at its first use. Program i itself stays current for empty defines, past
// eight texts and once it has been rebuilt from other texts than the table's. A copy that does
// not build stops the player with the driver's reason.
void useProgramVariant(int32_t i, const char* defines);
