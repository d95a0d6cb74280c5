// pass_mode_header.h — the first lines of a test program with pass modes: the pass index the
// pipeline sets, and the mode as a copy built with PASS_MODE fixes it (as the marcher declares).
#pragma once

// Test GLSL up to and including the passMode declaration.
inline constexpr char passModeGlslHeader[] = R"(#version 430
layout(location = 1023) uniform float passIndex = 0.0;
#ifdef PASS_MODE
const float passMode = PASS_MODE;
#else
#define passMode passIndex
#endif
)";
