// mode_programs.cpp — owns the per-mode copies of the programs with pass modes (one per class of
// scene switch values met) and the copies with switches of their own fixed, their build and the
// copying of uniform values into them.
#include "gpu/mode_programs.h"

#include <cstdio>
#include <cstring>

#include "core/dyn_array.h"
#include "core/fatal.h"
#include "gpu/program_table.h"
#include "shaders/uniform_locations.h"
#include "shell/gl_functions.h"

namespace {

constexpr int modeCount = sizeof copiedPassModes / sizeof copiedPassModes[0];
constexpr int pixelKinds = 4;  // the values of ModePixels

// One uniform location of a copy and where program i holds its value.
struct CopiedUniform {
  GLint from = 0, to = 0;
  GLenum type = 0;
};

struct ModeCopy {
  GLuint program = 0;
  DynArray<CopiedUniform> uniforms;
};

// The per-scene switches a copy may have fixed, each as the class of values its uses tell
// apart, so that a switch held at one value costs a copy only once.
enum : uint32_t {
  skyForMisses = 1,    // skySource above 0
  skyAsFog = 2,        // skySource above 0.5
  overlayOn = 4,       // overlaySwitch above 0.5
  debugViewOff = 8,    // debugView exactly 0
  nebulaSky = 16,      // skyChoice at or above 0.5
  switchClasses = 32,  // every combination of the above
};

struct ModePrograms {
  uint32_t stamp = 0;  // programStamp of the program the copies were made from; 0: not looked at yet
  bool hasModes = false;
  // Which switches the program declares.
  bool hasSky = false, hasOverlay = false, hasDebugView = false, hasSkyChoice = false;
  ModeCopy copies[modeCount][switchClasses][pixelKinds];
};

constexpr int copyCount = modeCount * switchClasses * pixelKinds;

ModePrograms modePrograms[programCount];

int modeSlot(int32_t mode) {
  for (int m = 0; m < modeCount; ++m)
    if (copiedPassModes[m] == mode) return m;
  return -1;
}

bool fragmentHasPassModes(int32_t i) {
  int first = programFirstStage(i);
  for (int s = 0; s < programTable.stageCounts[i]; ++s) {
    const ShaderStage& stage = programTable.stageTable[first + s];
    if (stage.type == GL_FRAGMENT_SHADER && stage.source && *stage.source &&
        std::strstr(*stage.source, "#ifdef PASS_MODE"))
      return true;
  }
  return false;
}

bool isIntegerType(GLenum type) {
  switch (type) {
    case GL_INT:
    case GL_INT_VEC2:
    case GL_INT_VEC3:
    case GL_INT_VEC4:
    case GL_BOOL:
    case GL_BOOL_VEC2:
    case GL_BOOL_VEC3:
    case GL_BOOL_VEC4:
      return true;
    default:
      return false;
  }
}

bool isFloatType(GLenum type) {
  switch (type) {
    case GL_FLOAT:
    case GL_FLOAT_VEC2:
    case GL_FLOAT_VEC3:
    case GL_FLOAT_VEC4:
    case GL_FLOAT_MAT3:
    case GL_FLOAT_MAT4:
      return true;
    default:
      return false;
  }
}

// Every location of the copy's active uniforms, element by element, with program i's location
// of the same name. Samplers and images keep the units their declarations bind.
void listUniforms(int32_t i, ModeCopy& copy) {
  GLuint original = programHandle(i);
  GLint count = 0;
  gl.glGetProgramiv(copy.program, GL_ACTIVE_UNIFORMS, &count);
  for (GLint u = 0; u < count; ++u) {
    char name[256] = {};
    GLsizei length = 0;
    GLint size = 0;
    GLenum type = 0;
    gl.glGetActiveUniform(copy.program, static_cast<GLuint>(u), sizeof name - 16, &length, &size, &type,
                          name);
    if (!isFloatType(type) && !isIntegerType(type)) continue;
    char* bracket = std::strchr(name, '[');
    if (bracket) *bracket = 0;
    for (GLint k = 0; k < size; ++k) {
      char element[272];
      if (bracket) {
        std::snprintf(element, sizeof element, "%s[%d]", name, static_cast<int>(k));
      } else {
        std::snprintf(element, sizeof element, "%s", name);
      }
      GLint to = gl.glGetUniformLocation(copy.program, element);
      GLint from = gl.glGetUniformLocation(original, element);
      if (to == -1) continue;
      if (from == -1)
        fatalStop("program %d: uniform %s of its pass-mode copy is not a uniform of the program", i, element);
      copy.uniforms.push({.from = from, .to = to, .type = type});
    }
  }
}

// Whether program i has an active uniform of that name at that location.
bool declares(int32_t i, const char* name, GLint location) {
  return gl.glGetUniformLocation(programHandle(i), name) == location;
}

// The switch classes of the values program i holds now.
uint32_t switchesOf(int32_t i, const ModePrograms& entry) {
  GLuint original = programHandle(i);
  uint32_t switches = 0;
  GLfloat value = 0.0f;
  if (entry.hasSky) {
    gl.glGetUniformfv(original, skySourceLocation, &value);
    if (value > 0.0f) switches |= skyForMisses;
    if (value > 0.5f) switches |= skyAsFog;
  }
  if (entry.hasOverlay) {
    gl.glGetUniformfv(original, overlaySwitchLocation, &value);
    if (value > 0.5f) switches |= overlayOn;
  }
  if (entry.hasDebugView) {
    gl.glGetUniformfv(original, marchDebugViewLocation, &value);
    if (value == 0.0f) switches |= debugViewOff;
  }
  if (entry.hasSkyChoice) {
    gl.glGetUniformfv(original, skyChoiceLocation, &value);
    if (value >= 0.5f) switches |= nebulaSky;
  }
  return switches;
}

void buildCopy(int32_t i, const ModePrograms& entry, int slot, uint32_t switches, ModePixels pixels,
               ModeCopy& copy) {
  // A value standing for each class: the shaders only compare the switches with 0 and 0.5.
  char defines[256];
  int n = std::snprintf(defines, sizeof defines, "#define PASS_MODE %d.0\n",
                        static_cast<int>(copiedPassModes[slot]));
  auto add = [&](const char* line) {
    n += std::snprintf(defines + n, sizeof defines - static_cast<size_t>(n), "%s\n", line);
  };
  if (entry.hasSky)
    add((switches & skyAsFog)       ? "#define SKY_SOURCE 1.0"
        : (switches & skyForMisses) ? "#define SKY_SOURCE 0.25"
                                    : "#define SKY_SOURCE 0.0");
  if (entry.hasOverlay)
    add((switches & overlayOn) ? "#define OVERLAY_SWITCH 1.0" : "#define OVERLAY_SWITCH 0.0");
  if (entry.hasDebugView && (switches & debugViewOff)) add("#define DEBUG_VIEW_OFF");
  if (entry.hasSkyChoice) add((switches & nebulaSky) ? "#define SKY_CHOICE 1.0" : "#define SKY_CHOICE 0.0");
  if (pixels == ModePixels::surfaces) add("#define SURFACE_PIXELS");
  if (pixels == ModePixels::sky) add("#define SKY_PIXELS");
  if (pixels == ModePixels::mask) add("#define PIXEL_MASK");
  char error[640] = {};
  copy.program = buildProgramCopy(i, defines, error, sizeof error);
  if (copy.program == 0) fatalStop("program %d, built for pass mode %d: %s", i, copiedPassModes[slot], error);
  listUniforms(i, copy);
}

// After a rebuild of the program the old copies live in this context and are deleted. After a
// build of the whole table they may have gone with an earlier context, so their names are
// dropped.
void forgetCopies(int32_t i, ModeCopy* first, int count) {
  for (ModeCopy* copy = first; copy != first + count; ++copy) {
    if (copy->program && programRebuilt(i)) gl.glDeleteProgram(copy->program);
    copy->program = 0;
    copy->uniforms.reset();
  }
}

// Components of an integer or boolean type.
int integerComponents(GLenum type) {
  switch (type) {
    case GL_INT_VEC2:
    case GL_BOOL_VEC2:
      return 2;
    case GL_INT_VEC3:
    case GL_BOOL_VEC3:
      return 3;
    case GL_INT_VEC4:
    case GL_BOOL_VEC4:
      return 4;
    default:
      return 1;
  }
}

void setFloats(GLint location, GLenum type, const GLfloat* f) {
  switch (type) {
    case GL_FLOAT_VEC2:
      gl.glUniform2fv(location, 1, f);
      break;
    case GL_FLOAT_VEC3:
      gl.glUniform3fv(location, 1, f);
      break;
    case GL_FLOAT_VEC4:
      gl.glUniform4fv(location, 1, f);
      break;
    case GL_FLOAT_MAT3:
      gl.glUniformMatrix3fv(location, 1, GL_FALSE, f);
      break;
    case GL_FLOAT_MAT4:
      gl.glUniformMatrix4fv(location, 1, GL_FALSE, f);
      break;
    default:
      gl.glUniform1fv(location, 1, f);
      break;
  }
}

void setIntegers(GLint location, GLenum type, const GLint* n) {
  switch (integerComponents(type)) {
    case 2:
      gl.glUniform2iv(location, 1, n);
      break;
    case 3:
      gl.glUniform3iv(location, 1, n);
      break;
    case 4:
      gl.glUniform4iv(location, 1, n);
      break;
    default:
      gl.glUniform1iv(location, 1, n);
      break;
  }
}

// Sets the copy, which is current, to program i's values.
void copyUniforms(GLuint original, const ModeCopy& copy) {
  for (const CopiedUniform& u : copy.uniforms) {
    if (isFloatType(u.type)) {
      GLfloat f[16];
      gl.glGetUniformfv(original, u.from, f);
      setFloats(u.to, u.type, f);
    } else {
      GLint n[4];
      gl.glGetUniformiv(original, u.from, n);
      setIntegers(u.to, u.type, n);
    }
  }
}

}  // namespace

void useModeProgram(int32_t i, int32_t mode, ModePixels pixels) {
  if (i < 0 || i >= programCount) return;
  ModePrograms& entry = modePrograms[i];
  uint32_t stamp = programStamp(i);
  if (entry.stamp != stamp) {
    forgetCopies(i, entry.copies[0][0], copyCount);
    entry.stamp = stamp;
    // A program rebuilt from edited texts gets none: copies from the table's texts would not
    // draw what it draws.
    entry.hasModes = stamp != 0 && !programRebuilt(i) && fragmentHasPassModes(i);
    entry.hasSky = entry.hasModes && declares(i, "skySource", skySourceLocation);
    entry.hasOverlay = entry.hasModes && declares(i, "overlaySwitch", overlaySwitchLocation);
    entry.hasDebugView = entry.hasModes && declares(i, "debugView", marchDebugViewLocation);
    entry.hasSkyChoice = entry.hasModes && declares(i, "skyChoice", skyChoiceLocation);
  }
  int slot = modeSlot(mode);
  if (!entry.hasModes || slot < 0) return;
  uint32_t switches = switchesOf(i, entry);
  ModeCopy& copy = entry.copies[slot][switches][static_cast<int>(pixels)];
  if (copy.program == 0) buildCopy(i, entry, slot, switches, pixels, copy);
  gl.glUseProgram(copy.program);
  copyUniforms(programHandle(i), copy);
}

namespace {

// Copies with other switches fixed than the pass modes', by their defines, in the order met.
constexpr int variantSlots = 8;

struct ProgramVariants {
  uint32_t stamp = 0;  // programStamp of the program the copies were made from
  int count = 0;
  char defines[variantSlots][160] = {};
  ModeCopy copies[variantSlots];
};

ProgramVariants programVariants[programCount];

}  // namespace

void useProgramVariant(int32_t i, const char* defines) {
  if (i < 0 || i >= programCount || !defines || !*defines) return;
  ProgramVariants& entry = programVariants[i];
  uint32_t stamp = programStamp(i);
  if (entry.stamp != stamp) {
    forgetCopies(i, entry.copies, variantSlots);
    entry.count = 0;
    entry.stamp = stamp;
  }
  // A program rebuilt from edited texts gets none: copies from the table's texts would not
  // draw what it draws.
  if (stamp == 0 || programRebuilt(i) || std::strlen(defines) >= sizeof entry.defines[0]) return;
  int slot = 0;
  while (slot < entry.count && std::strcmp(entry.defines[slot], defines) != 0) ++slot;
  if (slot == variantSlots) return;
  ModeCopy& copy = entry.copies[slot];
  if (slot == entry.count) {
    char error[640] = {};
    copy.program = buildProgramCopy(i, defines, error, sizeof error);
    if (copy.program == 0) fatalStop("program %d, built with %s: %s", i, defines, error);
    listUniforms(i, copy);
    std::snprintf(entry.defines[slot], sizeof entry.defines[slot], "%s", defines);
    ++entry.count;
  }
  gl.glUseProgram(copy.program);
  copyUniforms(programHandle(i), copy);
}
