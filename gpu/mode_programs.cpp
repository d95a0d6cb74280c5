// mode_programs.cpp — owns the per-mode copies of the programs with pass modes, their build and
// the copying of uniform values into them.
#include "gpu/mode_programs.h"

#include <cstdio>
#include <cstring>

#include "core/dyn_array.h"
#include "core/fatal.h"
#include "gpu/program_table.h"
#include "shell/gl_functions.h"

namespace {

constexpr int modeCount = sizeof copiedPassModes / sizeof copiedPassModes[0];

// One uniform location of a copy and where program i holds its value.
struct CopiedUniform {
  GLint from = 0, to = 0;
  GLenum type = 0;
};

struct ModeCopy {
  GLuint program = 0;
  DynArray<CopiedUniform> uniforms;
};

struct ModePrograms {
  uint32_t stamp = 0;  // programStamp of the program the copies were made from; 0: not looked at yet
  bool hasModes = false;
  ModeCopy copies[modeCount];
};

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

void buildCopies(int32_t i, ModePrograms& entry) {
  for (int m = 0; m < modeCount; ++m) {
    char defines[64];
    std::snprintf(defines, sizeof defines, "#define PASS_MODE %d.0\n", static_cast<int>(copiedPassModes[m]));
    char error[640] = {};
    ModeCopy& copy = entry.copies[m];
    copy.program = buildProgramCopy(i, defines, error, sizeof error);
    if (copy.program == 0) fatalStop("program %d, built for pass mode %d: %s", i, copiedPassModes[m], error);
    listUniforms(i, copy);
  }
}

void releaseCopies(ModePrograms& entry) {
  for (ModeCopy& copy : entry.copies) {
    if (copy.program) gl.glDeleteProgram(copy.program);
    copy.program = 0;
    copy.uniforms.reset();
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

void useModeProgram(int32_t i, int32_t mode) {
  if (i < 0 || i >= programCount) return;
  ModePrograms& entry = modePrograms[i];
  uint32_t stamp = programStamp(i);
  if (entry.stamp != stamp) {
    // After a rebuild the old copies live in this context and are deleted. After a build of
    // the whole table they may have gone with an earlier context, so their names are dropped.
    if (programRebuilt(i)) {
      releaseCopies(entry);
    } else {
      for (ModeCopy& copy : entry.copies) {
        copy.program = 0;
        copy.uniforms.reset();
      }
    }
    entry.stamp = stamp;
    // A program rebuilt from edited texts gets none: copies from the table's texts would not
    // draw what it draws.
    entry.hasModes = stamp != 0 && !programRebuilt(i) && fragmentHasPassModes(i);
    if (entry.hasModes) buildCopies(i, entry);
  }
  int slot = modeSlot(mode);
  if (!entry.hasModes || slot < 0) return;
  const ModeCopy& copy = entry.copies[slot];
  gl.glUseProgram(copy.program);
  copyUniforms(programHandle(i), copy);
}
