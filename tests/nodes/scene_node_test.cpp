// scene_node_test.cpp — the scene node on the test context: the twelve positions and their
// wiring after setup, activation, a whole frame from the scene buffer to the window, the image
// overlay array, a bank too short for a frame, and no heap allocation in a frame of the chain.
#include "nodes/scene_node.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstddef>
#include <string>
#include <typeinfo>
#include <vector>

#include "engine/engine.h"
#include "nodes/scene_pipeline.h"
#include "passes/blur_pyramid_pass.h"
#include "passes/feedback_pass.h"
#include "passes/particle_pass.h"
#include "passes/program_pass.h"
#include "passes/temporal_aa_pass.h"
#include "shell/gl_functions.h"
#include "shell/show_globals.h"
#include "tests/gpu/gl_inspect/gl_state.h"
#include "tests/passes/pass_test_programs.h"
#include "tests/support/gl_test_context.h"
#include "tests/support/heap_count.h"

namespace {

using testing::ElementsAreArray;

constexpr int windowSize = 64;
// The scene is deliberately not the window's size: a viewport left at 320 x 180 can't pass for the
// window's 64 x 64, and the width divides evenly by the scale of 4 that position 10 uses.
constexpr int sceneWidth = 320, sceneHeight = 180;

// The tone-mapping position shows the scene picture before post-processing (its unit 4).
const char* const toneMapText = R"(#version 430
layout(location = 24, binding = 4) uniform sampler2D scenePicture;
in vec2 uv;
layout(location = 0) out vec4 colour;
void main() {
  colour = texture(scenePicture, uv);
  if (boundUniforms() < -1e30) colour = vec4(0.5);
}
)";

// A scene kind that paints its buffer one colour.
class PaintedScene : public SceneNode {
 public:
  // The framebuffer check has to happen in here, because by the time drawFrame returns the
  // window's framebuffer is bound again. The result is kept in a flag for the test to read.
  void renderScene(float, float, bool) override {
    ++renders;
    sceneBufferWasBound = boundFramebuffer() == engine().scenePipeline->passAt(0)->target->framebuffer.name;
    // Three different channel values, so that swapped or missing channels show up in the window
    // pixel.
    glClearColor(0.25f, 0.5f, 0.75f, 1.0f);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
  }
  int renders = 0;
  bool sceneBufferWasBound = false;
};

// The context, the programs, the pipeline and one scene are built once and shared by the tests, so
// state left in the bank, the particle pass or the render counter carries over from one test to
// the next.
class SceneNodeTest : public testing::Test {
 protected:
  static void SetUpTestSuite() {
    createTestGlContext(windowSize, windowSize);
    // Program 25 is the one position 11 draws with, so the text above stands in for tone mapping.
    buildPassTestPrograms({{25, toneMapText}});
    // The bank must be long enough before setup runs, since setup ends the process when it holds
    // only 392 slots.
    ensureBankSlots(400);
    // Set before setup, which builds the passes at this size; every pass is later expected to be
    // sceneWidth wide.
    renderWidth = sceneWidth;
    renderHeight = sceneHeight;
    scene = new PaintedScene;
    scene->setup();
  }

  void SetUp() override {
    startAtWindow(windowSize);
    renderWidth = sceneWidth;
    renderHeight = sceneHeight;
  }

  static PassPipeline& pipeline() { return *engine().scenePipeline; }

  static PaintedScene* scene;
};

PaintedScene* SceneNodeTest::scene = nullptr;

// Inputs of every position after setup, by texture unit, as (position, output).
const std::vector<Wire> expectedInputs[scenePositionCount] = {
    {},                                         //  0 scene buffer
    {{0, 0}, {0, 1}},                           //  1 particles
    {{0, 0}},                                   //  2 anti-aliasing
    {{2, 0}, {2, 1}},                           //  3 camera motion blur
    {{3, 0}},                                   //  4 depth of field
    {{4, 0}, {4, 1}, {1, 0}},                   //  5 its second pass
    {{5, 0}, {5, 0}},                           //  6 chromatic aberration
    {{6, 0}},                                   //  7 radial lens blur
    {{7, 0}},                                   //  8 bloom pyramid
    {{7, 0}, {8, 0}},                           //  9 eye adaptation
    {{9, 0}, {7, 0}, {8, 0}},                   // 10 streak glare
    {{10, 0}, {7, 0}, {9, 0}, {8, 0}, {0, 0}},  // 11 tone mapping
};

TEST_F(SceneNodeTest, EveryPositionReadsTheOutputsTheTableGivesUnitByUnit) {
  // An assertion rather than an expectation, because the loop below fetches a pass for every
  // position and dereferences it.
  ASSERT_EQ(pipeline().passes.count, static_cast<uint32_t>(scenePositionCount));
  for (int position = 0; position < scenePositionCount; ++position) {
    SCOPED_TRACE("position " + std::to_string(position));
    // The comparison is ordered and keeps duplicates: position 6 must have output 0 of position 5
    // on both unit 0 and unit 1.
    EXPECT_THAT(inputsOf(*pipeline().passAt(position)),
                ElementsAreArray(wiredTextures(pipeline(), expectedInputs[position])));
  }
}

struct Construction {
  // A pointer, because std::type_info can't be copied into the row.
  const std::type_info* kind;
  int program;
  float scale;
  int outputs;
  bool mipmapped;
};

TEST_F(SceneNodeTest, ThePositionsAreBuiltAsTheTableSays) {
  const Construction rows[scenePositionCount] = {
      {&typeid(ProgramPass), 0, 1, 2, true},     {&typeid(ParticlePass), 0, 1, 2, true},
      {&typeid(TemporalAAPass), 0, 1, 2, false}, {&typeid(ProgramPass), 26, 1, 1, false},
      {&typeid(ProgramPass), 20, 1, 2, false},   {&typeid(ProgramPass), 21, 1, 1, false},
      {&typeid(ProgramPass), 22, 1, 1, true},    {&typeid(ProgramPass), 27, 1, 1, true},
      {&typeid(BlurPyramidPass), 0, 1, 1, true}, {&typeid(FeedbackPass), 0, 1, 1, false},
      {&typeid(ProgramPass), 32, 4, 1, false},   {&typeid(ProgramPass), 25, 1, 0, false},
  };
  for (int position = 0; position < scenePositionCount; ++position) {
    SCOPED_TRACE("position " + std::to_string(position));
    Pass* pass = pipeline().passAt(position);
    const Construction& row = rows[position];
    // typeid of the dereferenced pointer gives the exact dynamic type, so a class derived from the
    // expected one would not match.
    EXPECT_EQ(typeid(*pass), *row.kind);
    EXPECT_EQ(pass->programIndex(), row.program);
    EXPECT_EQ(pass->scale, row.scale);
    EXPECT_EQ(pass->outputCount(), row.outputs);
    EXPECT_EQ(pass->mipmapped, row.mipmapped);
    EXPECT_FALSE(pass->drawOnce);
    // The pass's own width stays 320 even at position 10. The scale shows only in its target, 320
    // / 4 = 80, checked below.
    EXPECT_EQ(pass->width, sceneWidth);
  }
  EXPECT_TRUE(pipeline().passAt(0)->target->hasDepth);
  EXPECT_EQ(pipeline().passAt(10)->target->width, 80) << "quarter size";
  // programIndex() gives 0 for the feedback pass, so its program has to be read from the field of
  // the concrete type.
  EXPECT_EQ(static_cast<FeedbackPass*>(pipeline().passAt(9))->program, 15);
  EXPECT_EQ(pipeline().passAt(1), sceneParticlePass);
}

TEST_F(SceneNodeTest, ASecondSceneNodesSetupLeavesThePipelineAsItIs) {
  PassPipeline* before = engine().scenePipeline;
  Pass* particles = sceneParticlePass;
  PaintedScene second;
  // The same pointers show that nothing was rebuilt, and the unchanged count that no second set of
  // twelve was appended.
  second.setup();
  EXPECT_EQ(engine().scenePipeline, before);
  EXPECT_EQ(sceneParticlePass, particles);
  EXPECT_EQ(pipeline().passes.count, static_cast<uint32_t>(scenePositionCount));
}

TEST_F(SceneNodeTest, ActivationHandsTheParticlePassTheNodesSimulationProgramAfresh) {
  PaintedScene withLink;
  // A link of another kind comes first, so picking simply the first link would give 1 instead of
  // 13.
  withLink.addLink(linkProbe, 1);
  withLink.addLink(linkParticleProgram, 13);
  // Raised by hand so that the drop to false can only come from activate().
  sceneParticlePass->initialised = true;
  withLink.activate();
  EXPECT_EQ(sceneParticlePass->simulationProgram, 13);
  EXPECT_FALSE(sceneParticlePass->initialised);

  // The particle pass is shared, so it still holds 13 from the first node here. A node without the
  // link must overwrite that with -1 rather than leave it.
  PaintedScene withoutLink;
  sceneParticlePass->initialised = true;
  withoutLink.activate();
  EXPECT_EQ(sceneParticlePass->simulationProgram, -1);
  EXPECT_FALSE(sceneParticlePass->initialised);
}

TEST_F(SceneNodeTest, AFrameDrawsTheSceneIntoItsBufferAndThroughTheChainIntoTheWindow) {
  // Black beforehand, so the colour read at the end must have come from this frame.
  clearColour(0, 0, 0, 0);
  // The scene is shared and other tests draw it too, so only the increase is checked.
  int before = scene->renders;
  scene->drawFrame(1.5f, 11.5f);
  EXPECT_EQ(scene->renders, before + 1);
  EXPECT_TRUE(scene->sceneBufferWasBound);
  EXPECT_EQ(boundFramebuffer(), 0u);
  EXPECT_EQ(currentViewport(), (Viewport{0, 0, windowSize, windowSize}));
  // Unit 4 of position 11 is wired to the scene buffer, so the window shows the painted colour
  // whatever the positions between produce. In 8 bits 0.25 is 63.75, 0.5 is 127.5 and 0.75 is
  // 191.25, hence 64, 128 and 191 within 1.
  TestPixel pixel = readPixel(windowSize / 2, windowSize / 2);
  EXPECT_NEAR(pixel.r, 64, 1);
  EXPECT_NEAR(pixel.g, 128, 1);
  EXPECT_NEAR(pixel.b, 191, 1);
}

struct OverlayCase {
  // Slot 61 is the switch, on at 0.6 and off at exactly 0.5; slot 51 is rounded to the array's
  // index.
  float slot61, slot51;
  int boundArray;  // -1: unit 31 untouched
};

TEST_F(SceneNodeTest, TheOverlaySwitchBindsTheImageArrayNearestToSlot51OnUnit31) {
  // The cases reach index 4, so at least five arrays must exist.
  while (imageArrayCount() < 5) {
    auto* array = new ImageArray;
    glGenTextures(1, &array->texture);
    // glGenTextures only reserves a name; the first bind makes it an array texture.
    glBindTexture(GL_TEXTURE_2D_ARRAY, array->texture);
    glBindTexture(GL_TEXTURE_2D_ARRAY, 0);
    addImageArray(array);
  }
  GLuint untouched = 0;
  glGenTextures(1, &untouched);
  ParameterBank& bank = engine().parameters;
  // Nearest with ties to even: 2.5 gives 2 and 3.5 gives 4.
  for (OverlayCase c : {OverlayCase{1, 2.5f, 2}, OverlayCase{1, 3.5f, 4}, OverlayCase{0.6f, 0.4f, 0},
                        OverlayCase{0.5f, 3.0f, -1}}) {
    SCOPED_TRACE(testing::Message() << "slot 61 " << c.slot61 << ", slot 51 " << c.slot51);
    gl.glActiveTexture(GL_TEXTURE31);
    // A marker bound afresh for each case, so the array bound by the previous case can't satisfy
    // this one, and an untouched unit can be recognised.
    glBindTexture(GL_TEXTURE_2D_ARRAY, untouched);
    gl.glActiveTexture(GL_TEXTURE0);
    bank.current[61] = c.slot61;
    bank.current[51] = c.slot51;
    scene->drawFrame(0, 0);
    // The binding query answers for the active unit only.
    gl.glActiveTexture(GL_TEXTURE31);
    GLint bound = 0;
    glGetIntegerv(GL_TEXTURE_BINDING_2D_ARRAY, &bound);
    GLuint expected = c.boundArray < 0 ? untouched : imageArrayTexture(c.boundArray);
    EXPECT_EQ(static_cast<GLuint>(bound), expected);
    glBindTexture(GL_TEXTURE_2D_ARRAY, 0);
    gl.glActiveTexture(GL_TEXTURE0);
  }
  // The bank is shared, so the overlay is switched off again for the tests that follow.
  bank.current[61] = 0;
  bank.current[51] = 0;
  glDeleteTextures(1, &untouched);
}

TEST_F(SceneNodeTest, ABankShortOfTheSlotsAFrameUsesStopsAtSetup) {
  // In this style the child runs the test binary anew instead of continuing from a bare fork, so
  // it creates its own GL context.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  // The shortened count exists only in the child, so the other tests keep their full bank. Slots
  // count from 0: 392 of them end at 391, one short of slot 392.
  EXPECT_EXIT(
      {
        engine().parameters.current.count = 392;
        PaintedScene shortOfSlots;
        shortOfSlots.setup();
      },
      testing::ExitedWithCode(1), "slots up to 392, but the show's parameters hold 392");
}

TEST_F(SceneNodeTest, AFrameOfTheChainTakesNothingFromTheHeap) {
  // A first frame outside the count, so that one-time allocations don't enter it.
  scene->drawFrame(0.5f, 0.5f);
  // If the counter missed the blocks, a result of 0 would prove nothing.
  ASSERT_TRUE(heapCountSeesThePlayersBlocks());

  startHeapCount();
  for (int frame = 0; frame < 3; ++frame) scene->drawFrame(0.5f + static_cast<float>(frame), 1.0f);
  EXPECT_EQ(stopHeapCount(), 0);
}

}  // namespace
