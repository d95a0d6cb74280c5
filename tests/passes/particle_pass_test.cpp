// particle_pass_test.cpp — the particle pass on the test context: the two steps of a fresh
// start, one step a frame after it, the additive point draw of every particle, and the
// programs that leave the simulation off.
#include "passes/particle_pass.h"

#include <gtest/gtest.h>

#include <vector>

#include "engine/engine.h"
#include "gpu/program_table.h"
#include "shell/gl_functions.h"
#include "shell/show_globals.h"
#include "tests/gpu/gl_inspect/gl_state.h"
#include "tests/passes/pass_test_programs.h"
#include "tests/support/gl_test_context.h"

namespace {

constexpr int windowSize = 64;
constexpr int simulationProgram = 13;
constexpr int drawProgram = 9;

// x doubles and adds the initialise switch, so the order of the two starting steps shows;
// y adds ten times the step time; z counts steps. Every state texture gets the same.
const char* const simulationText = R"(#version 430
layout(location = 20, binding = 0) uniform sampler2D positions;
layout(location = 200) uniform float initialise = -1.0;
layout(location = 201) uniform float stepTime = -1.0;
layout(location = 100) uniform float side = -1.0;
layout(location = 0) out vec4 position;
layout(location = 1) out vec4 velocity;
layout(location = 2) out vec4 colour;
void main() {
  vec4 previous = texelFetch(positions, ivec2(gl_FragCoord.xy), 0);
  position = vec4(2.0 * previous.x + initialise, previous.y + 10.0 * stepTime, previous.z + 1.0, side);
  velocity = position;
  colour = position;
  if (boundUniforms() < -1e30) position = vec4(0.5);
}
)";

// Particle k lands on pixel (k mod 256, (k div 256) mod 128) of a 256 x 128 target: two
// particles per pixel.
const char* const drawVertexText = R"(#version 430
void main() {
  vec2 pixel = vec2(gl_VertexID % 256, (gl_VertexID / 256) % 128) + 0.5;
  gl_Position = vec4(pixel / vec2(256.0, 128.0) * 2.0 - 1.0, 0.0, 1.0);
}
)";

// Half red at alpha one half: a quarter per particle once the source alpha scales it.
const char* const drawText = R"(#version 430
layout(location = 0) out vec4 colour;
void main() {
  colour = vec4(0.5, 0.0, 0.0, 0.5);
  if (boundUniforms() < -1e30) colour = vec4(0.5);
}
)";

std::array<float, 4> newestState(const ParticlePass& pass, int x = 44, int y = 1) {
  return texel(colourTexture(pass.stateTargets[1], 0), 0, x, y);
}

class ParticlePassTest : public testing::Test {
 protected:
  static void SetUpTestSuite() {
    createTestGlContext(windowSize, windowSize);
    buildPassTestPrograms({{simulationProgram, simulationText}, {drawProgram, drawText}},
                          {{drawProgram, drawVertexText}});
    ensureBankSlots(400);
  }

  void SetUp() override {
    startAtWindow(windowSize);
    renderWidth = 32;
    renderHeight = 18;
  }

  void TearDown() override {
    renderWidth = 1280;
    renderHeight = 720;
  }
};

TEST_F(ParticlePassTest, AFreshStartRunsAnInitialisingStepThenANormalOneBothWithNoTimeBetween) {
  ParticlePass pass(32, 18, {.colourCount = 2, .mipmapped = true});
  EXPECT_EQ(pass.drawProgram, drawProgram);
  EXPECT_FALSE(pass.simulationEnabled());
  pass.setSimulationProgram(simulationProgram);
  pass.execute(3.0f, 1);
  // Initialise first (0 * 2 + 1), then a normal step (1 * 2 + 0): reversed, x would be 1.
  std::array<float, 4> state = newestState(pass);
  EXPECT_FLOAT_EQ(state[0], 2.0f);
  EXPECT_FLOAT_EQ(state[1], 0.0f) << "location 201 is 0 in both";
  EXPECT_FLOAT_EQ(state[2], 2.0f) << "two steps";
  EXPECT_FLOAT_EQ(state[3], 256.0f);
  EXPECT_TRUE(pass.initialised);
  EXPECT_FLOAT_EQ(texel(colourTexture(pass.stateTargets[0], 0), 0, 44, 1)[0], 1.0f)
      << "[0] holds the step before";

  pass.execute(3.5f, 1);
  state = newestState(pass, 255, 255);
  EXPECT_FLOAT_EQ(state[0], 4.0f);
  EXPECT_FLOAT_EQ(state[1], 5.0f) << "half a beat since the last step";
  EXPECT_FLOAT_EQ(state[2], 3.0f) << "one step a frame";

  pass.initialised = false;  // what activating a scene does
  pass.execute(4.0f, 1);
  state = newestState(pass);
  EXPECT_FLOAT_EQ(state[0], 2 * (2 * 4.0f + 1));
  EXPECT_FLOAT_EQ(state[1], 5.0f);
}

TEST_F(ParticlePassTest, EveryParticleIsDrawnOnceWithAdditiveBlending) {
  ParticlePass pass(256, 128, {.colourCount = 2});
  pass.setSimulationProgram(simulationProgram);
  pass.execute(0, 1);
  std::vector<float> red(256 * 128 * 4);
  glBindTexture(GL_TEXTURE_2D, pass.output(0));
  glGetTexImage(GL_TEXTURE_2D, 0, GL_RGBA, GL_FLOAT, red.data());
  glBindTexture(GL_TEXTURE_2D, 0);
  int halves = 0;
  for (size_t i = 0; i < red.size(); i += 4) halves += red[i] == 0.5f;
  EXPECT_EQ(halves, 256 * 128) << "two particles of a quarter on every pixel";
  EXPECT_FALSE(glIsEnabled(GL_BLEND));
  EXPECT_EQ(boundFramebuffer(), 0u);
  EXPECT_EQ(currentViewport(), (Viewport{0, 0, windowSize, windowSize}));
}

TEST_F(ParticlePassTest, NoProgramZeroAnd65535LeaveTheStateAloneAndTheOutputClear) {
  for (int32_t program : {-1, 0, 65535}) {
    SCOPED_TRACE("program " + std::to_string(program));
    ParticlePass pass(32, 18, {.colourCount = 2, .mipmapped = true});
    pass.setSimulationProgram(program);
    EXPECT_FALSE(pass.simulationEnabled());
    bind(*pass.target);
    clearColour(1, 1, 1, 1);
    unbind(*pass.target);
    bind(pass.stateTargets[1]);
    clearColour(0.5f, 0.5f, 0.5f, 0.5f);
    unbind(pass.stateTargets[1]);
    pass.execute(1.0f, 1);
    EXPECT_EQ(texel(pass.output(0), 0, 16, 9), (std::array<float, 4>{0, 0, 0, 0}));
    EXPECT_EQ(newestState(pass), (std::array<float, 4>{0.5f, 0.5f, 0.5f, 0.5f}));
    EXPECT_FALSE(pass.drawn);
  }
}

TEST(ParticlePassDeathTest, AProgramOutsideTheTableStopsWithAMessage) {
  EXPECT_EXIT(
      {
        createTestGlContext(windowSize, windowSize);
        ParticlePass pass(32, 18, {.colourCount = 2});
        pass.setSimulationProgram(41);
      },
      testing::ExitedWithCode(1), "simulation program 41 is not a program");
}

}  // namespace
