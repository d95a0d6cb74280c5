// program_table.h — the stage table of the 40 GPU programs, their build at start-up and the
// accessors everything else uses to reach a program by its index.
#pragma once

#include <GL/gl.h>

#include <cstddef>
#include <cstdint>

constexpr int programCount = 40;
constexpr int stageCount = 77;

struct ShaderStage {
  GLenum type;  // GL_COMPUTE_SHADER, GL_VERTEX_SHADER, GL_GEOMETRY_SHADER or GL_FRAGMENT_SHADER
  // Address of a complete, zero-terminated GLSL text: the form glShaderSource takes.
  const char* const* source;
};

// Program i uses stageCounts[i] consecutive entries of stageTable, the first at the sum of
// the counts before it.
struct ProgramTable {
  const ShaderStage* stageTable;  // stageTotal entries, in build order
  int stageTotal;
  const int* stageCounts;               // programTotal entries
  int programTotal;                     // at most programCount
  GLuint programHandles[programCount];  // filled by the build; 0 before
};

// The player's 77 stages over the 49 texts of shaders/stage_texts.h.
extern const ShaderStage builtInStageTable[stageCount];
extern const int builtInStageCounts[programCount];

// Holds the built-in table until a test points it at one of its own before building.
extern ProgramTable programTable;

// The start-up step: every program of programTable in index order, one loading frame after
// each, then the reflection of its active uniforms into the engine's list for that index.
void buildAllPrograms();

// buildAllPrograms with another per-program callback (null: none). Returns the stage cursor
// after the last program, which equals the table's stage total.
int buildPrograms(void (*afterEachProgram)());

// Builds program i from the stages at cursor on and advances cursor past them; leaves the
// program current. A stage that does not compile or a program that does not link stops the
// player with the program index, the stage type and the driver's info log on standard error.
void buildProgram(int i, int& cursor);

// The index in the stage table of program i's first stage.
int programFirstStage(int i);

// For tools that follow edited shaders: program i built anew from texts, one per stage of its
// table entries and in their order. On success it takes index i (the old program is deleted)
// and its uniforms are reflected again. Otherwise program i stays as it was and error holds one
// line: "program 35: the fragment stage does not compile: " and the driver's first line.
bool rebuildProgram(int i, const char* const* texts, char* error, size_t errorBytes);

// Program i's stages from the table built into a new program object with the lines of defines
// after the first line (the #version) of each stage text; 0 when a stage does not compile or
// the program does not link, with error holding one line as rebuildProgram's. For copies of a
// program fixed at build time to one use.
GLuint buildProgramCopy(int i, const char* defines, char* error, size_t errorBytes);

// Changes whenever buildProgram or rebuildProgram gives program i a new program object, so that
// what was made from the old one can tell; 0 before the first build.
uint32_t programStamp(int i);
// True when program i's latest object came from rebuildProgram (in the context of the last
// build), false when it came from buildProgram.
bool programRebuilt(int i);

void useProgram(int i);
GLuint programHandle(int i);  // 0 before program i is built
