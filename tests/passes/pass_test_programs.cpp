// pass_test_programs.cpp — the test program table and GL helpers of the pass tests.
#include "tests/passes/pass_test_programs.h"

#include <GL/glext.h>
#include <gtest/gtest.h>

#include <regex>
#include <set>
#include <string>

#include "data/binding_table.h"
#include "engine/engine.h"
#include "gpu/program_table.h"
#include "passes/pass.h"
#include "passes/pass_pipeline.h"
#include "platform/platform.h"
#include "shell/gl_functions.h"
#include "tests/gpu/gl_inspect/gl_state.h"

namespace {

// Assembles shader texts for each program index, hands them to buildPrograms through the global
// programTable, and offers helpers that read back uniforms and make textures.
// buildPassTestPrograms chooses the texts, withBoundUniforms adds the uniforms the binding table
// sets for that index, and the table is left pointing at the arrays here, so they must live as
// long as the programs may be rebuilt. The uniform readers take a program index, not a GL name, so
// they need that build first; the GL helpers need a current context.
const char* const zeroText = R"(#version 430
layout(location = 0) out vec4 colour;
void main() {
  colour = vec4(0.0);
  if (boundUniforms() < -1e30) colour = vec4(0.5);
}
)";

// Program i has its vertex stage at 2 * i and its fragment stage at 2 * i + 1, so program 3 uses
// entries 6 and 7.
ShaderStage testStages[2 * programCount];
int testStageCounts[programCount];
// Owns the assembled texts. fragmentPointers holds their c_str(), so changing a string means
// refreshing its pointer.
std::vector<std::string> fragmentTexts(programCount);
std::vector<const char*> fragmentPointers(programCount);
std::vector<const char*> vertexPointers(programCount);

// The uniform locations the text declares itself.
std::set<int> declaredLocations(const std::string& text) {
  std::set<int> locations;
  // Finds a location only when it is the first qualifier and is spaced as here: "layout(location =
  // 20, binding = 0) uniform" gives 20, while an "out" declaration is passed over. A uniform
  // written another way counts as undeclared, and its location could be declared twice.
  static const std::regex declaration(R"(layout\(location = (\d+)[^)]*\) uniform)");
  for (std::sregex_iterator m(text.begin(), text.end(), declaration), end; m != end; ++m) {
    locations.insert(std::stoi((*m)[1]));
  }
  return locations;
}

// After the #version line: every location the binding table uploads for program i that the
// text does not declare, and boundUniforms() reading them all so that they stay active.
std::string withBoundUniforms(int i, const std::string& text) {
  // Indexed by a row's componentCount, which must therefore be 1 to 4.
  static const char* const types[] = {"", "float", "vec2", "vec3", "vec4"};
  std::set<int> own = declaredLocations(text);
  std::string declarations, sum = "0.0";
  std::set<int> added;
  for (int r = 0; r < bindingCounts[i]; ++r) {
    const UniformBinding& row = bindingRows[bindingOffsets[i] + r];
    // The insert fails for a location already added, so several rows for one location give one
    // declaration, with the type of the first row.
    if (own.count(row.location) || !added.insert(row.location).second) continue;
    std::string name = "bound" + std::to_string(row.location);
    declarations += "layout(location = " + std::to_string(row.location) + ") uniform " +
                    types[row.componentCount] + " " + name + ";\n";
    // One component is enough to keep a vector active. A float at 0 and a vec4 at 999 give "0.0 +
    // bound0 + bound999.x"; with no rows the function returns 0.0.
    sum += row.componentCount == 1 ? " + " + name : " + " + name + ".x";
  }
  declarations += "float boundUniforms() { return " + sum + "; }\n";
  // GLSL wants #version before any declaration, so the text is split after its first newline.
  size_t lineEnd = text.find('\n') + 1;
  return text.substr(0, lineEnd) + declarations + text.substr(lineEnd);
}

template <typename Function>
Function entryPoint(const char* name) {
  auto function = reinterpret_cast<Function>(platformGetProcAddress(name));
  // EXPECT only records the failure; a null pointer is still returned to the caller.
  EXPECT_NE(function, nullptr) << name;
  return function;
}

}  // namespace

const char* const testCopyText = R"(#version 430
layout(location = 20, binding = 0) uniform sampler2D source;
in vec2 uv;
layout(location = 0) out vec4 colour;
void main() {
  colour = texture(source, uv);
  if (boundUniforms() < -1e30) colour = vec4(0.5);
}
)";

const char* const testFullScreenText = R"(#version 430
out vec2 uv;
void main() {
  vec2 p = vec2(gl_VertexID == 1 ? 3.0 : -1.0, gl_VertexID == 2 ? 3.0 : -1.0);
  uv = p * 0.5 + 0.5;
  gl_Position = vec4(p, 0.0, 1.0);
}
)";

void buildPassTestPrograms(const std::vector<std::pair<int, const char*>>& fragments,
                           const std::vector<std::pair<int, const char*>>& vertices) {
  // If an index is listed twice, the later pair wins. Indexes must lie in 0 to programCount - 1,
  // as operator[] checks nothing.
  std::vector<const char*> chosen(programCount, zeroText);
  for (const auto& [index, text] : fragments) chosen[static_cast<size_t>(index)] = text;
  // The pointers outlive the call, so they are all reset first; otherwise a vertex text from an
  // earlier build would stay.
  for (const char*& text : vertexPointers) text = testFullScreenText;
  for (const auto& [index, text] : vertices) vertexPointers[static_cast<size_t>(index)] = text;
  for (int i = 0; i < programCount; ++i) {
    fragmentTexts[static_cast<size_t>(i)] = withBoundUniforms(i, chosen[static_cast<size_t>(i)]);
    // Taken after the assignment, which may move the string's buffer.
    fragmentPointers[static_cast<size_t>(i)] = fragmentTexts[static_cast<size_t>(i)].c_str();
    testStages[2 * i] = {GL_VERTEX_SHADER, &vertexPointers[static_cast<size_t>(i)]};
    testStages[2 * i + 1] = {GL_FRAGMENT_SHADER, &fragmentPointers[static_cast<size_t>(i)]};
    testStageCounts[i] = 2;
  }
  programTable.stageTable = testStages;
  programTable.stageTotal = 2 * programCount;
  programTable.stageCounts = testStageCounts;
  programTable.programTotal = programCount;
  // The expected result counts stages, not programs. A failed ASSERT leaves only this function,
  // and the calling setup goes on.
  ASSERT_EQ(buildPrograms(nullptr), 2 * programCount);
  gl.glUseProgram(0);
}

void ensureBankSlots(int n) {
  ParameterBank& bank = engine().parameters;
  if (static_cast<int>(bank.current.count) >= n) return;
  ParameterDesc desc;
  // Adds the shortfall as a single parameter: with 10 slots present and n = 16 it has six
  // components and six zero defaults.
  desc.componentCount = n - static_cast<int>(bank.current.count);
  for (int i = 0; i < desc.componentCount; ++i) desc.defaults.push(0.0f);
  bank.addParameter(desc);
}

float uniformFloat(int program, int location, int component) {
  static auto getUniformfv = entryPoint<PFNGLGETUNIFORMFVPROC>("glGetUniformfv");
  // Sixteen floats hold a mat4, the largest float uniform, so component may be 0 to 15.
  float values[16] = {};
  getUniformfv(programHandle(program), location, values);
  return values[component];
}

int uniformInt(int program, int location) {
  static auto getUniformiv = entryPoint<PFNGLGETUNIFORMIVPROC>("glGetUniformiv");
  int value = 0;
  getUniformiv(programHandle(program), location, &value);
  return value;
}

GLuint solidTexture(float r, float g, float b, float a, int width, int height) {
  GLint viewport[4] = {};
  glGetIntegerv(GL_VIEWPORT, viewport);
  GLint framebufferBefore = 0;
  glGetIntegerv(GL_FRAMEBUFFER_BINDING, &framebufferBefore);
  GLuint texture = 0;
  glGenTextures(1, &texture);
  glBindTexture(GL_TEXTURE_2D, texture);
  // The default filter expects mipmaps; with only level 0 the texture would be incomplete and not
  // sample its colour.
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
  glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA16F, width, height, 0, GL_RGBA, GL_FLOAT, nullptr);
  GLuint framebuffer = bindFramebufferWith(GL_TEXTURE_2D, texture);
  glViewport(0, 0, width, height);
  clearColour(r, g, b, a);
  // The framebuffer and viewport found on entry are put back, so this can be called in the middle
  // of a test's drawing. The active unit's 2D texture is not kept: it ends as 0.
  gl.glBindFramebuffer(GL_FRAMEBUFFER, static_cast<GLuint>(framebufferBefore));
  deleteFramebuffer(framebuffer);
  glViewport(viewport[0], viewport[1], viewport[2], viewport[3]);
  glBindTexture(GL_TEXTURE_2D, 0);
  return texture;
}

std::vector<GLuint> inputsOf(const Pass& pass) { return {pass.inputs.begin(), pass.inputs.end()}; }

std::vector<GLuint> wiredTextures(PassPipeline& pipeline, const std::vector<Wire>& wires) {
  std::vector<GLuint> textures;
  for (const Wire& wire : wires) textures.push_back(pipeline.passAt(wire.position)->output(wire.output));
  return textures;
}

GLint currentProgram() {
  GLint program = 0;
  glGetIntegerv(GL_CURRENT_PROGRAM, &program);
  return program;
}
