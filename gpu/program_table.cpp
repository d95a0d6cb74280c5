// program_table.cpp — owns the built-in stage table, the program handles and the build of
// every program from its stages.
#include "gpu/program_table.h"

#include <cstdio>
#include <cstring>

#include "core/fatal.h"
#include "core/memory.h"
#include "engine/engine.h"
#include "gpu/uniform_reflection.h"
#include "platform/platform.h"
#include "shaders/stage_texts.h"
#include "shell/gl_functions.h"
#include "shell/loading_screen.h"

namespace {

// Texts are numbered in order of first use in the table below; the shared ones by name.
constexpr int fullScreenVS = 1;
constexpr int sharedGeometry = 12;  // programs 9 and 12
constexpr int quadVS = 20;

constexpr ShaderStage compute(int text) { return {GL_COMPUTE_SHADER, &stageTexts[text]}; }
constexpr ShaderStage vertex(int text) { return {GL_VERTEX_SHADER, &stageTexts[text]}; }
constexpr ShaderStage geometry(int text) { return {GL_GEOMETRY_SHADER, &stageTexts[text]}; }
constexpr ShaderStage fragment(int text) { return {GL_FRAGMENT_SHADER, &stageTexts[text]}; }

}  // namespace

// clang-format off
const ShaderStage builtInStageTable[stageCount] = {
    /*  0 */ compute(0),
    /*  1 */ vertex(fullScreenVS), fragment(2),
    /*  2 */ compute(3),
    /*  3 */ compute(4),
    /*  4 */ compute(5),
    /*  5 */ compute(6),
    /*  6 */ compute(7),
    /*  7 */ vertex(fullScreenVS), fragment(8),
    /*  8 */ vertex(9), fragment(10),
    /*  9 */ vertex(11), geometry(sharedGeometry), fragment(13),
    /* 10 */ vertex(14), fragment(15),
    /* 11 */ vertex(fullScreenVS), fragment(16),
    /* 12 */ vertex(17), geometry(sharedGeometry), fragment(18),
    /* 13 */ vertex(fullScreenVS), fragment(19),
    /* 14 */ vertex(quadVS), fragment(21),
    /* 15 */ vertex(fullScreenVS), fragment(22),
    /* 16 */ vertex(fullScreenVS), fragment(23),
    /* 17 */ vertex(fullScreenVS), fragment(24),
    /* 18 */ vertex(fullScreenVS), fragment(25),
    /* 19 */ vertex(fullScreenVS), fragment(26),
    /* 20 */ vertex(fullScreenVS), fragment(27),
    /* 21 */ vertex(fullScreenVS), fragment(28),
    /* 22 */ vertex(fullScreenVS), fragment(29),
    /* 23 */ vertex(fullScreenVS), fragment(30),
    /* 24 */ vertex(fullScreenVS), fragment(31),
    /* 25 */ vertex(fullScreenVS), fragment(32),
    /* 26 */ vertex(fullScreenVS), fragment(33),
    /* 27 */ vertex(fullScreenVS), fragment(34),
    /* 28 */ vertex(fullScreenVS), fragment(35),
    /* 29 */ vertex(fullScreenVS), fragment(36),
    /* 30 */ vertex(fullScreenVS), fragment(37),
    /* 31 */ vertex(fullScreenVS), fragment(38),
    /* 32 */ vertex(fullScreenVS), fragment(39),
    /* 33 */ vertex(fullScreenVS), fragment(40),
    /* 34 */ vertex(41), geometry(42), fragment(43),
    /* 35 */ vertex(fullScreenVS), fragment(44),
    /* 36 */ vertex(fullScreenVS), fragment(45),
    /* 37 */ vertex(fullScreenVS), fragment(46),
    /* 38 */ vertex(fullScreenVS), fragment(47),
    /* 39 */ vertex(fullScreenVS), fragment(48),
};

const int builtInStageCounts[programCount] = {
    1, 2, 1, 1, 1, 1, 1, 2, 2, 3,  //  0-9
    2, 2, 3, 2, 2, 2, 2, 2, 2, 2,  // 10-19
    2, 2, 2, 2, 2, 2, 2, 2, 2, 2,  // 20-29
    2, 2, 2, 2, 3, 2, 2, 2, 2, 2,  // 30-39
};
// clang-format on

ProgramTable programTable = {builtInStageTable, stageCount, builtInStageCounts, programCount, {}};

namespace {

uint32_t lastStamp = 0;
uint32_t programStamps[programCount] = {};
bool programsRebuilt[programCount] = {};

void stampProgram(int i, bool rebuilt) {
  programStamps[i] = ++lastStamp;
  programsRebuilt[i] = rebuilt;
}

}  // namespace

namespace {

// Large enough for any log a driver writes in practice; a longer one is cut to fit.
constexpr int infoLogBytes = 1048576;

const char* stageTypeName(GLenum type) {
  switch (type) {
    case GL_COMPUTE_SHADER:
      return "compute";
    case GL_VERTEX_SHADER:
      return "vertex";
    case GL_GEOMETRY_SHADER:
      return "geometry";
    case GL_FRAGMENT_SHADER:
      return "fragment";
    default:
      return "unknown";
  }
}

// The shader and program queries share their shapes. The log is read whether or not the step
// succeeded; the caller frees it.
char* readStatusAndLog(GLuint object, GLenum statusName, PFNGLGETSHADERIVPROC getStatus,
                       PFNGLGETSHADERINFOLOGPROC getLog, GLint* status) {
  char* log = static_cast<char*>(memAlloc(infoLogBytes));
  GLint logLength = 0;  // queried like the status, though the fixed buffer makes it unneeded
  getStatus(object, statusName, status);
  getStatus(object, GL_INFO_LOG_LENGTH, &logLength);
  getLog(object, infoLogBytes, nullptr, log);
  return log;
}

// The log can be far longer than a fatalStop message, so it is written on its own.
[[noreturn]] void stopBuild(const char* what, const char* log) {
  platformWriteError(what);
  platformWriteError(log[0] ? log : "(the driver gave no info log)");
  platformWriteError("\n");
  platformExitProcess(1);
}

// A shader of that type compiled from text; 0 when the driver refuses to make one. The log is
// read either way (the caller frees it).
// With defines, those lines go after the text's first line (its #version).
GLuint compileStage(GLenum type, const char* text, GLint* status, char** log, const char* defines = nullptr) {
  GLuint shader = gl.glCreateShader(type);
  if (shader == 0) return 0;
  const char* rest = defines ? std::strchr(text, '\n') : nullptr;
  if (rest) {
    ++rest;
    const char* parts[3] = {text, defines, rest};
    GLint lengths[3] = {static_cast<GLint>(rest - text), -1, -1};
    gl.glShaderSource(shader, 3, parts, lengths);
  } else {
    gl.glShaderSource(shader, 1, &text, nullptr);
  }
  gl.glCompileShader(shader);
  *log = readStatusAndLog(shader, GL_COMPILE_STATUS, gl.glGetShaderiv, gl.glGetShaderInfoLog, status);
  return shader;
}

// The first line of a driver's log, for a message of one line.
void writeFirstLine(char* out, size_t bytes, const char* log) {
  if (!log[0]) log = "(the driver gave no info log)";
  size_t n = 0;
  while (log[n] && log[n] != '\n' && n + 1 < bytes) ++n;
  std::memcpy(out, log, n);
  out[n] = 0;
}

void checkProgramIndex(const char* caller, int i) {
  if (i < 0 || i >= programTable.programTotal)
    fatalStop("%s: program index %d is outside the program table (0-%d)", caller, i,
              programTable.programTotal - 1);
}

}  // namespace

void buildProgram(int i, int& cursor) {
  checkProgramIndex("buildProgram", i);
  GLuint program = gl.glCreateProgram();
  if (program == 0) fatalStop("program %d: the driver refused to create a program object", i);
  programTable.programHandles[i] = program;
  stampProgram(i, false);

  char what[256];
  int end = cursor + programTable.stageCounts[i];
  if (cursor < 0 || end > programTable.stageTotal)
    fatalStop("program %d: its %d stages from stage %d run past the %d stages of the table", i,
              programTable.stageCounts[i], cursor, programTable.stageTotal);
  while (cursor < end) {
    const ShaderStage& stage = programTable.stageTable[cursor];
    if (!stage.source || !*stage.source)
      fatalStop("program %d: the %s stage (table entry %d) has no source text", i, stageTypeName(stage.type),
                cursor);
    GLint status = GL_FALSE;
    char* log = nullptr;
    GLuint shader = compileStage(stage.type, *stage.source, &status, &log);
    if (shader == 0)
      fatalStop("program %d: the driver refused to create a %s shader (table entry %d)", i,
                stageTypeName(stage.type), cursor);
    if (status != GL_TRUE) {
      std::snprintf(what, sizeof what, "show: program %d: the %s stage (table entry %d) does not compile:\n",
                    i, stageTypeName(stage.type), cursor);
      stopBuild(what, log);
    }
    memFree(log);
    gl.glAttachShader(program, shader);
    ++cursor;
  }

  gl.glLinkProgram(program);
  GLint status = GL_FALSE;
  char* log = readStatusAndLog(program, GL_LINK_STATUS, gl.glGetProgramiv, gl.glGetProgramInfoLog, &status);
  if (status != GL_TRUE) {
    int first = end - programTable.stageCounts[i];
    int length = std::snprintf(what, sizeof what, "show: program %d (", i);
    // The margin keeps room for the closing words however many stages a table gives a program.
    for (int s = first; s < end && length < static_cast<int>(sizeof what) - 64; ++s) {
      length += std::snprintf(what + length, sizeof what - length, "%s%s", s == first ? "" : ", ",
                              stageTypeName(programTable.stageTable[s].type));
    }
    std::snprintf(what + length, sizeof what - length, " stages) does not link:\n");
    stopBuild(what, log);
  }
  memFree(log);
  gl.glUseProgram(program);
}

int buildPrograms(void (*afterEachProgram)()) {
  DynArray<DynArray<int>*>& lists = engine().uniformLocations;
  int cursor = 0;
  for (int i = 0; i < programTable.programTotal; ++i) {
    buildProgram(i, cursor);
    if (afterEachProgram) afterEachProgram();
    // A second build in one process (tests) reuses list i, so that it still belongs to program i.
    if (lists.count <= static_cast<uint32_t>(i)) lists.push(new DynArray<int>());
    reflectUniforms(i, programTable.programHandles[i]);
  }
  return cursor;
}

void buildAllPrograms() { buildPrograms(loadingFrame); }

void useProgram(int i) {
  checkProgramIndex("useProgram", i);
  gl.glUseProgram(programTable.programHandles[i]);
}

GLuint programHandle(int i) {
  checkProgramIndex("programHandle", i);
  return programTable.programHandles[i];
}

int programFirstStage(int i) {
  checkProgramIndex("programFirstStage", i);
  int cursor = 0;
  for (int p = 0; p < i; ++p) cursor += programTable.stageCounts[p];
  return cursor;
}

namespace {

// Program i's stages compiled from texts (one per stage; null: the table's own) with defines
// after each first line, and linked into a new program object; 0 with error set otherwise.
GLuint linkStages(int i, const char* const* texts, const char* defines, char* error, size_t errorBytes) {
  int first = programFirstStage(i);
  GLuint program = gl.glCreateProgram();
  if (program == 0) {
    std::snprintf(error, errorBytes, "program %d: the driver refused to create a program object", i);
    return 0;
  }
  GLuint shaders[8] = {};
  int count = programTable.stageCounts[i] < 8 ? programTable.stageCounts[i] : 8;
  bool built = true;
  for (int s = 0; s < count && built; ++s) {
    const ShaderStage& stage = programTable.stageTable[first + s];
    GLenum type = stage.type;
    GLint status = GL_FALSE;
    char* log = nullptr;
    shaders[s] = compileStage(type, texts ? texts[s] : *stage.source, &status, &log, defines);
    if (shaders[s] == 0) {
      std::snprintf(error, errorBytes, "program %d: the driver refused to create a %s shader", i,
                    stageTypeName(type));
      built = false;
    } else if (status != GL_TRUE) {
      char line[512];
      writeFirstLine(line, sizeof line, log);
      std::snprintf(error, errorBytes, "program %d: the %s stage does not compile: %s", i,
                    stageTypeName(type), line);
      built = false;
    } else {
      gl.glAttachShader(program, shaders[s]);
    }
    if (log) memFree(log);
  }
  if (built) {
    gl.glLinkProgram(program);
    GLint status = GL_FALSE;
    char* log = readStatusAndLog(program, GL_LINK_STATUS, gl.glGetProgramiv, gl.glGetProgramInfoLog, &status);
    if (status != GL_TRUE) {
      char line[512];
      writeFirstLine(line, sizeof line, log);
      std::snprintf(error, errorBytes, "program %d does not link: %s", i, line);
      built = false;
    }
    memFree(log);
  }
  // The program keeps what it needs of its shaders once linked.
  for (GLuint shader : shaders)
    if (shader) gl.glDeleteShader(shader);
  if (built) return program;
  gl.glDeleteProgram(program);
  return 0;
}

}  // namespace

bool rebuildProgram(int i, const char* const* texts, char* error, size_t errorBytes) {
  checkProgramIndex("rebuildProgram", i);
  GLuint program = linkStages(i, texts, nullptr, error, errorBytes);
  if (program == 0) return false;
  gl.glDeleteProgram(programTable.programHandles[i]);
  programTable.programHandles[i] = program;
  stampProgram(i, true);
  reflectUniforms(i, program);
  return true;
}

uint32_t programStamp(int i) {
  checkProgramIndex("programStamp", i);
  return programStamps[i];
}

bool programRebuilt(int i) {
  checkProgramIndex("programRebuilt", i);
  return programsRebuilt[i];
}

GLuint buildProgramCopy(int i, const char* defines, char* error, size_t errorBytes) {
  checkProgramIndex("buildProgramCopy", i);
  return linkStages(i, nullptr, defines, error, errorBytes);
}
