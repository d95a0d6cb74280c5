// particle_programs_test.cpp — the player's particle programs run by ParticlePass on small
// targets: the state layout, the sprites the geometry stage keeps and skips, program 13's reset
// and program 14's respawn distance (drawn through the quad vertex shader) against host
// references.
#include "passes/particle_pass.h"

#include <GL/gl.h>
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstdint>
#include <vector>

#include "engine/bank_slots.h"
#include "engine/engine.h"
#include "gpu/image_texture.h"
#include "gpu/program_table.h"
#include "gpu/uniform_reflection.h"
#include "shaders/program_ids.h"
#include "shaders/stage_texts.h"
#include "shell/gl_functions.h"
#include "shell/show_globals.h"
#include "tests/passes/pass_test_programs.h"
#include "tests/shaders/gl_harness.h"
#include "tests/support/gl_test_context.h"

namespace {

using Texel = std::array<float, 4>;

constexpr int targetWidth = 64, targetHeight = 36;
// A program slot the tests fill with a simulation of their own.
constexpr int copyProgram = 21;

// Keeps the state as it is, so that a test can draw the particles it placed.
const char* const copyText = R"(
layout(location = 1020, binding = 0) uniform sampler2D positions;
layout(location = 1019, binding = 1) uniform sampler2D velocities;
layout(location = 1018, binding = 2) uniform sampler2D colours;
layout(location = 0) out vec4 outPosition;
layout(location = 1) out vec4 outVelocity;
layout(location = 2) out vec4 outColour;
void main() {
  ivec2 texel = ivec2(gl_FragCoord.xy);
  outPosition = texelFetch(positions, texel, 0);
  outVelocity = texelFetch(velocities, texel, 0);
  outColour = texelFetch(colours, texel, 0);
}
)";

int stageCursor(int program) {
  int cursor = 0;
  for (int i = 0; i < program; ++i) cursor += builtInStageCounts[i];
  return cursor;
}

void buildOwnProgram(int index, const char* fragment) {
  GLuint program = buildTestProgram(
      {{GL_VERTEX_SHADER, stageTexts[1]}, {GL_FRAGMENT_SHADER, std::string("#version 430\n") + fragment}});
  ASSERT_NE(program, 0u);
  programTable.programHandles[index] = program;
  reflectUniforms(index, program);
}

std::vector<Texel> readTexture(GLuint texture, int width, int height) {
  std::vector<Texel> texels(static_cast<size_t>(width) * height);
  glBindTexture(GL_TEXTURE_2D, texture);
  glGetTexImage(GL_TEXTURE_2D, 0, GL_RGBA, GL_FLOAT, texels.data());
  glBindTexture(GL_TEXTURE_2D, 0);
  return texels;
}

void writeTexel(GLuint texture, int x, int y, const Texel& value) {
  glBindTexture(GL_TEXTURE_2D, texture);
  glTexSubImage2D(GL_TEXTURE_2D, 0, x, y, 1, 1, GL_RGBA, GL_FLOAT, value.data());
  glBindTexture(GL_TEXTURE_2D, 0);
}

void clearState(RenderTarget& state) {
  bind(state);
  glClearColor(0, 0, 0, 0);
  glClear(GL_COLOR_BUFFER_BIT);
  unbind(state);
}

void setSlots(int first, std::initializer_list<float> values) {
  ParameterBank& bank = engine().parameters;
  for (float v : values) {
    bank.current[static_cast<uint32_t>(first)] = v;
    bank.previous[static_cast<uint32_t>(first)] = v;
    ++first;
  }
}

// The camera at the origin looking down -z, 60 degrees high, the same last frame; sprites in
// focus with a blur of 2 pixels, full motion, white tint and brightness 100, no window.
void setScene() {
  setSlots(cameraPositionSlot, {0, 0, 0, 0, 0, -1, 0, 1, 0, 60});
  setSlots(28, {0, 2, 3, 1, 1, 1, 1, 100, 200, 200, 300, 300, 0});
}

// The host's hashInt: 32-bit wrap-around, non-negative result.
int32_t hashInt(int32_t n) {
  uint32_t u = static_cast<uint32_t>(n);
  u = (u << 13) ^ u;
  u = u * (u * u * 15731u + 789221u) + 1376312589u;
  return static_cast<int32_t>(u & 0x7fffffffu);
}

float cellRandom(float x, float y, float z) {
  int32_t cx = static_cast<int32_t>(std::floor(x)), cy = static_cast<int32_t>(std::floor(y)),
          cz = static_cast<int32_t>(std::floor(z));
  return static_cast<float>(hashInt(cx + 57 * cy + 113 * cz)) / 1073741824.0f - 0.5f;
}

float starRandom(float x) {
  return static_cast<float>(hashInt(static_cast<int32_t>(x))) / 1073741824.0f - 0.5f;
}

class ParticleProgramsTest : public testing::Test {
 protected:
  static void SetUpTestSuite() {
    createTestGlContext(targetWidth, targetHeight);
    createImageTextures();
    ensureBankSlots(400);
    for (int program : {programParticleSprites, programParticleReset, programStarField}) {
      int cursor = stageCursor(program);
      buildProgram(program, cursor);
      reflectUniforms(program, programHandle(program));
    }
    buildOwnProgram(copyProgram, copyText);
  }

  void SetUp() override {
    renderWidth = targetWidth;
    renderHeight = targetHeight;
    setScene();
    farScene = solidTexture(0, 0, 0, 1e4f);
  }

  void TearDown() override {
    glDeleteTextures(1, &farScene);
    renderWidth = 1280;
    renderHeight = 720;
  }

  GLuint farScene = 0;  // a scene picture whose distance hides no particle
};

// Screen position of a point seen by the test camera, in pixels of the target.
std::array<int, 2> pixelOf(float x, float y, float z) {
  float f = 1.0f / std::tan(30.0f * 3.14159265f / 180.0f);
  float ndcX = f / 1.7777778f * x / -z, ndcY = f * y / -z;
  return {static_cast<int>((ndcX * 0.5f + 0.5f) * targetWidth),
          static_cast<int>((ndcY * 0.5f + 0.5f) * targetHeight)};
}

float brightnessNear(const std::vector<Texel>& picture, std::array<int, 2> at) {
  float most = 0;
  for (int dy = -1; dy <= 1; ++dy)
    for (int dx = -1; dx <= 1; ++dx) {
      int x = at[0] + dx, y = at[1] + dy;
      if (x >= 0 && y >= 0 && x < targetWidth && y < targetHeight)
        most = std::fmax(most, picture[static_cast<size_t>(y * targetWidth + x)][0]);
    }
  return most;
}

// Particle 300 in texel (44, 1) shines at the screen centre with the brightness the sprite
// formula gives; a dark particle and one that crossed more than a quarter of the screen since
// the last frame draw nothing, one that moved a little does.
TEST_F(ParticleProgramsTest, SpritesShowWhereTheStateSaysAndTheGeometryStageSkipsDarkAndFastParticles) {
  ParticlePass pass(targetWidth, targetHeight, {.colourCount = 2});
  pass.inputs.push(farScene);
  for (RenderTarget& state : pass.stateTargets) clearState(state);
  auto place = [&](int particle, Texel position, Texel velocity, Texel colour) {
    int x = particle % 256, y = particle / 256;
    writeTexel(colourTexture(pass.stateTargets[1], 0), x, y, position);
    writeTexel(colourTexture(pass.stateTargets[1], 1), x, y, velocity);
    writeTexel(colourTexture(pass.stateTargets[1], 2), x, y, colour);
  };
  place(300, {0, 0, -10, 0}, {0, 0, 0, 1}, {1, 1, 1, 1});
  place(301, {3, 1.5f, -10, 0}, {0, 0, 0, 1}, {0.005f, 0.005f, 0.005f, 1});  // dark: colour length below 0.01
  place(302, {-3, 1.5f, -10, 0}, {-250, 0, 0, 1}, {1, 1, 1, 1});  // 10 units across the view since last frame
  place(303, {-3, -1.5f, -10, 0}, {0.5f, 0, 0, 1}, {1, 1, 1, 1});  // a little
  pass.setSimulationProgram(copyProgram);
  pass.execute(1.0f, 1);
  std::vector<Texel> picture = readTexture(pass.output(0), targetWidth, targetHeight);

  // CoC 2 pixels, still: coverage 0.65 + 0.5 at the centre; falloff 1 / (10^2 + 10) / tan 30.
  float energy = 1.0f / 110.0f / std::tan(30.0f * 3.14159265f / 180.0f) / (3.3f * 4.0f);
  float centre = 1.15f * 100.0f * energy;
  std::array<int, 2> middle = {targetWidth / 2, targetHeight / 2};
  EXPECT_NEAR(brightnessNear(picture, middle), centre, 0.002f);
  EXPECT_EQ(brightnessNear(picture, pixelOf(3, 1.5f, -10)), 0.0f) << "the dark particle";
  EXPECT_EQ(brightnessNear(picture, pixelOf(-3, 1.5f, -10)), 0.0f) << "the particle that moved too far";
  EXPECT_GT(brightnessNear(picture, pixelOf(-3, -1.5f, -10)), 0.01f) << "the particle that moved a little";
  int lit = 0;
  for (const Texel& t : picture) lit += t[0] > 0 ? 1 : 0;
  EXPECT_LT(lit, 200) << "two small sprites, nothing else";
}

// After the first frame of program 13 every particle sits at its random reset point, velocity
// 0.001, with the random colour.
TEST_F(ParticleProgramsTest, ProgramThirteenResetsToTheRandomBoxAndColour) {
  ParticlePass pass(targetWidth, targetHeight, {.colourCount = 2});
  pass.inputs.push(farScene);
  pass.setSimulationProgram(programParticleReset);
  pass.execute(2.0f, 1);
  std::vector<Texel> positions = readTexture(colourTexture(pass.stateTargets[1], 0), 256, 256);
  std::vector<Texel> velocities = readTexture(colourTexture(pass.stateTargets[1], 1), 256, 256);
  std::vector<Texel> colours = readTexture(colourTexture(pass.stateTargets[1], 2), 256, 256);
  int checked = 0;
  for (int i = 0; i < particleCount; i += 97) {
    float u = (static_cast<float>(i % 256) + 0.5f) / 256.0f,
          v = (static_cast<float>(i / 256) + 0.5f) / 256.0f;
    float arguments[3][3] = {
        {u * 1439, u * 1439, v * 1439}, {v * 131, u * 131, u * 131}, {v * 1090, v * 1090, u * 1090}};
    bool nearCellEdge = false;
    float random[3];
    for (int c = 0; c < 3; ++c) {
      for (float a : arguments[c]) nearCellEdge |= std::fabs(a - std::round(a)) < 0.01f;
      random[c] = cellRandom(arguments[c][0], arguments[c][1], arguments[c][2]);
    }
    if (nearCellEdge) continue;
    ++checked;
    for (int c = 0; c < 3; ++c) {
      float p = std::fmod(random[c] * 10 - 3 + 10, 20.0f) - 10 + (c == 1 ? 20 : 0);
      EXPECT_NEAR(positions[static_cast<size_t>(i)][c], p, 0.02f) << "particle " << i << " axis " << c;
      EXPECT_NEAR(velocities[static_cast<size_t>(i)][c], 0.001f, 1e-5f);
      float colour = std::pow(std::fmax(0.0f, random[c]), 12.0f);
      EXPECT_NEAR(colours[static_cast<size_t>(i)][c], colour, 0.002f * std::fmax(1.0f, colour));
    }
  }
  EXPECT_GT(checked, 500);
}

// Program 14 moving: the reset puts each star at 2 r' times the range; a star beyond its
// threshold respawns at (1 + r'/2) times the range with full life, the rest keep 0.9 of theirs.
TEST_F(ParticleProgramsTest, ProgramFourteenRespawnsStarsBeyondTheirThreshold) {
  constexpr float range = 1000;
  setSlots(41, {0, 1.8f, -10, 1, 0, range});  // 520, 521, 522, 530 moving, 531 no speed, 550
  ParticlePass pass(targetWidth, targetHeight, {.colourCount = 2});
  pass.inputs.push(farScene);
  pass.setSimulationProgram(programStarField);
  pass.execute(3.0f, 1);
  std::vector<Texel> positions = readTexture(colourTexture(pass.stateTargets[1], 0), 256, 256);
  int respawned = 0, kept = 0;
  for (int i = 0; i < particleCount; i += 61) {
    float f = (static_cast<float>(i) + 0.5f) / 65536.0f;
    float share = 0.5f + 0.5f * starRandom(1245.0f * f);
    float resetDistance = range * 2 * share;
    float threshold = range * (1 + std::fmod(0.5f + 0.5f * starRandom(4531.0f * f), 1.0f));
    if (std::fabs(resetDistance - threshold) < 5) continue;
    bool respawns = resetDistance > threshold;
    float expected = respawns ? range * (1 + 0.5f * share) : resetDistance;
    const Texel& p = positions[static_cast<size_t>(i)];
    float distance = std::sqrt(p[0] * p[0] + p[1] * p[1] + p[2] * p[2]);
    EXPECT_NEAR(distance, expected, expected * 0.003f) << "particle " << i;
    EXPECT_NEAR(p[3], respawns ? 1.0f : 0.9f, 0.001f) << "life of particle " << i;
    (respawns ? respawned : kept) += 1;
  }
  EXPECT_GT(respawned, 100);
  EXPECT_GT(kept, 100);
}

}  // namespace
