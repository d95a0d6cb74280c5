// program_switches.cpp — the table of post-processing switches fixed in program copies, and the
// choice of the copy from the values a program holds.
#include "passes/program_switches.h"

#include <GL/gl.h>

#include <cmath>
#include <cstdio>

#include "gpu/mode_programs.h"
#include "gpu/program_table.h"
#include "gpu/uniform_reflection.h"
#include "shaders/program_ids.h"
#include "shaders/uniform_locations.h"
#include "shell/gl_functions.h"

namespace {

// One switch: the program, where it holds the value, when the value turns the effect off, and
// the define that then leaves the effect's code out of the copy.
struct ProgramSwitch {
  int32_t program;
  int32_t location;
  bool (*off)(float value);
  const char* define;
};

// As the programs test them: the blur runs only above 1 (so also not for NaN), the counters
// show only at a view of 9; a mix with an overlay strength of 0 and a vignette of size 0 leave
// the picture as it is, and a power of 1 leaves the curve's input.
bool notAboveOne(float value) { return !(value > 1.0f); }
bool notNine(float value) { return !(std::fabs(value - 9.0f) < 0.5f); }
bool isZero(float value) { return value == 0.0f; }
bool isOne(float value) { return value == 1.0f; }

// clang-format off
constexpr ProgramSwitch programSwitches[] = {
    {programDepthOfField1, dofMaxBlurLocation,      notAboveOne, "#define BLUR_OFF"},
    {programDepthOfField2, dofMaxBlurLocation,      notAboveOne, "#define BLUR_OFF"},
    {programDepthOfField2, overlayStrengthLocation, isZero,      "#define OVERLAY_OFF"},
    {programToneMap,       debugViewLocation,       notNine,     "#define COUNTERS_OFF"},
    {programToneMap,       vignetteSizeLocation,    isZero,      "#define VIGNETTE_OFF"},
    {programToneMap,       filmicPowerLocation,     isOne,       "#define FILMIC_LINEAR_INPUT"},
};
// clang-format on

// The steps of a depth-of-field gather, as the programs count them while they blur; 0 while
// they do not (also for NaN).
int gatherSteps(float maxBlur) {
  return maxBlur > 1.0f ? static_cast<int>(std::fmin(std::ceil(maxBlur - 0.5f), 256.0f)) : 0;
}

// A count a loop of the program runs, fixed in the copy as `name` so that the loop unrolls.
struct ProgramCount {
  int32_t program;
  int32_t location;
  int (*count)(float value);
  const char* name;
};

// clang-format off
constexpr ProgramCount programCounts[] = {
    {programDepthOfField1, dofMaxBlurLocation, gatherSteps, "FIXED_STEPS"},
    {programDepthOfField2, dofMaxBlurLocation, gatherSteps, "FIXED_STEPS"},
};
// clang-format on

}  // namespace

void useSwitchedProgram(int32_t i) {
  char defines[160];
  int n = 0;
  defines[0] = 0;
  for (const ProgramSwitch& s : programSwitches) {
    if (s.program != i || !programHasUniform(i, s.location)) continue;
    GLfloat value = 0.0f;
    gl.glGetUniformfv(programHandle(i), s.location, &value);
    if (s.off(value))
      n += std::snprintf(defines + n, sizeof defines - static_cast<size_t>(n), "%s\n", s.define);
  }
  for (const ProgramCount& c : programCounts) {
    if (c.program != i || !programHasUniform(i, c.location)) continue;
    GLfloat value = 0.0f;
    gl.glGetUniformfv(programHandle(i), c.location, &value);
    int count = c.count(value);
    if (count > 0)
      n += std::snprintf(defines + n, sizeof defines - static_cast<size_t>(n), "#define %s %d\n", c.name,
                         count);
  }
  if (n > 0) useProgramVariant(i, defines);
}
