// stage_texts.h — the 49 assembled GLSL stage texts embedded in the player, by text number.
#pragma once

#include <GL/gl.h>
#include <GL/glext.h>

// Texts are numbered in order of first use in the stage table: 1 is the shared full-screen
// vertex shader, 12 the geometry shader of programs 9 and 12, 20 the quad vertex shader.
// shaders/stage_manifest.txt lists each text's stage, program, library and body file.
constexpr int stageTextCount = 49;

enum class StageKind : unsigned char { compute, vertex, geometry, fragment };

// The shader type glCreateShader takes for a stage of that kind.
constexpr GLenum stageShaderType(StageKind kind) {
  switch (kind) {
    case StageKind::compute:
      return GL_COMPUTE_SHADER;
    case StageKind::vertex:
      return GL_VERTEX_SHADER;
    case StageKind::geometry:
      return GL_GEOMETRY_SHADER;
    case StageKind::fragment:
      return GL_FRAGMENT_SHADER;
  }
  return GL_NONE;
}

// Complete, zero-terminated texts, each beginning with "#version 430".
extern const char* const stageTexts[stageTextCount];
extern const StageKind stageTextKinds[stageTextCount];

// False while the program of a text has not been written yet: its text is then a minimal stage
// that declares nothing and draws nothing, so that every program still builds.
extern const bool stageTextWritten[stageTextCount];

// The body file of each text (its last piece), for messages; "pending" when not written yet.
extern const char* const stageTextBodies[stageTextCount];
