// pass_pipeline_test.cpp — PassPipeline on the test context: wiring as passes are added and
// rewired, the run rules for first and last, sizing, and the per-pass uniform setters.
#include "passes/pass_pipeline.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "gpu/program_table.h"
#include "passes/pass_timing.h"
#include "passes/program_pass.h"
#include "shell/gl_functions.h"
#include "shell/show_globals.h"
#include "tests/gpu/gl_inspect/gl_call_log.h"
#include "tests/gpu/gl_inspect/gl_state.h"
#include "tests/passes/pass_test_programs.h"
#include "tests/support/gl_test_context.h"

namespace {

using testing::ElementsAre;
using testing::ElementsAreArray;
using testing::IsEmpty;

// The window is square and larger than the 32 x 18 render size, so a 64 x 64 viewport can only be
// the window's own and a 32 x 18 one the scene buffer's.
constexpr int windowSize = 64;

// Declares time (0), a vec2[8] at 900, a vec3 at 11 and a mat4 at 4.
const char* const uniformsText = R"(#version 430
layout(location = 0) uniform float time = -1.0;
layout(location = 4) uniform mat4 projection = mat4(0.0);
layout(location = 11) uniform vec3 previousPosition = vec3(-1.0);
layout(location = 900) uniform vec2 pairs[8];
layout(location = 0) out vec4 colour;
void main() {
  colour = vec4(time + previousPosition + pairs[7].y, projection[3][2]);
  if (boundUniforms() < -1e30) colour = vec4(0.5);
}
)";
// The suite builds this slot from uniformsText, whose main reads each declared uniform so that the
// linker keeps their locations active.
constexpr int uniformsProgram = 25;
// The suite gives this slot no text, so it declares none of the locations above. Passes that name
// it are wired, resized or aimed at by setters, but no test executes them.
constexpr int bareProgram = 16;

// Records the order of the operations the pipeline calls on it.
std::vector<std::string> journal;

// A pass whose execute makes no GL call, so the journal order and the bindings seen after a run
// come from the pipeline alone.
class RecordingPass : public Pass {
 public:
  RecordingPass(int width, int height, int colourCount) : Pass(width, height, {.colourCount = colourCount}) {}
  // std::to_string prints a float with six decimals, which is why time 2.5 appears as "2.500000"
  // in the expected lines.
  void execute(float time, int32_t position) override {
    journal.push_back("execute " + std::to_string(position) + " at " + std::to_string(time));
  }
  // The base runs first so that the target really changes size. The journal gets the render size
  // handed in, not the size after scaling.
  void resize(int32_t width, int32_t height) override {
    Pass::resize(width, height);
    journal.push_back("resize " + std::to_string(width) + "x" + std::to_string(height));
  }
};

// The journal and the render size are globals shared by all the tests here, so both are put back
// to a known state around each one.
class PassPipelineTest : public testing::Test {
 protected:
  // The context has to exist before the program is built, since compiling a shader needs a current
  // one.
  static void SetUpTestSuite() {
    createTestGlContext(windowSize, windowSize);
    buildPassTestPrograms({{uniformsProgram, uniformsText}});
  }

  // The render size equals the 32 x 18 that the pipelines are constructed with. beginFrame also
  // applies size changes, so a mismatch here would add resize lines to journals that expect only
  // execute lines.
  void SetUp() override {
    startAtWindow(windowSize);
    journal.clear();
    renderWidth = 32;
    renderHeight = 18;
  }

  void TearDown() override {
    renderWidth = 1280;
    renderHeight = 720;
  }
};

// The constructor itself creates position 0, so the count is already 1 before anything is added.
// Added passes therefore start at position 1.
TEST_F(PassPipelineTest, PositionZeroIsAProgramZeroSceneBufferWithDepthAtFullSize) {
  PassPipeline pipeline(32, 18, {.colourCount = 2, .mipmapped = true, .withDepth = true});
  ASSERT_EQ(pipeline.passes.count, 1u);
  Pass* buffer = pipeline.passAt(0);
  EXPECT_EQ(buffer->programIndex(), 0);
  EXPECT_EQ(buffer->outputCount(), 2);
  EXPECT_TRUE(buffer->mipmapped);
  EXPECT_FALSE(buffer->drawOnce);
  ASSERT_NE(buffer->target, nullptr);
  EXPECT_TRUE(buffer->target->hasDepth);
  EXPECT_EQ(buffer->target->width, 32);
  EXPECT_EQ(buffer->target->height, 18);
  EXPECT_EQ(buffer->inputs.count, 0u);
}

// The input count follows the previous pass's colour count: the scene buffer's 2 outputs give pass
// 1 two inputs, its 3 give pass 2 three, and the single output of pass 2 gives pass 3 one.
TEST_F(PassPipelineTest, EachAddedPassReceivesEveryOutputOfThePassBeforeIt) {
  PassPipeline pipeline(32, 18, {.colourCount = 2, .withDepth = true});
  // The return value is the new pass's position in the chain, which later calls such as
  // setPassProgram take as their first argument.
  EXPECT_EQ(pipeline.addProgramPass({.program = bareProgram, .scale = 2, .colourCount = 3}), 1);
  EXPECT_EQ(pipeline.addProgramPass({.scale = 4, .colourCount = 1}), 2);
  EXPECT_EQ(pipeline.addPass(new RecordingPass(32, 18, 1)), 3);

  Pass* first = pipeline.passAt(1);
  EXPECT_THAT(inputsOf(*first), ElementsAre(pipeline.passAt(0)->output(0), pipeline.passAt(0)->output(1)));
  EXPECT_EQ(first->programIndex(), bareProgram);
  EXPECT_EQ(first->target->width, 16);
  Pass* second = pipeline.passAt(2);
  EXPECT_THAT(inputsOf(*second), ElementsAre(first->output(0), first->output(1), first->output(2)));
  EXPECT_EQ(second->programIndex(), 0) << "a mode pass waits for setPassProgram";
  // Only the program changes here; the target keeps the size that the scale gave it, 32 / 4 = 8
  // wide.
  pipeline.setPassProgram(2, uniformsProgram);
  EXPECT_EQ(second->programIndex(), uniformsProgram);
  EXPECT_EQ(second->target->width, 8);
  EXPECT_EQ(second->target->height, 4) << "18 / 4 = 4.5 rounds to the even 4";
  EXPECT_THAT(inputsOf(*pipeline.passAt(3)), ElementsAre(second->output(0)));
}

TEST_F(PassPipelineTest, ConnectAppendsOneOutputAndClearPassInputsEmptiesTheList) {
  PassPipeline pipeline(32, 18, {.colourCount = 2, .withDepth = true});
  pipeline.addProgramPass({.program = bareProgram, .colourCount = 2});
  pipeline.addProgramPass({.program = bareProgram, .colourCount = 1});
  // Adding pass 2 wired both outputs of pass 1 to it, so the list has to be emptied before a
  // wiring chosen by hand.
  pipeline.clearPassInputs(2);
  EXPECT_THAT(inputsOf(*pipeline.passAt(2)), IsEmpty());
  // The arguments are source position, destination position and output index: this feeds output 1
  // of the scene buffer to pass 2.
  pipeline.connect(0, 2, 1);
  pipeline.connect(1, 2, 0);
  // The repeat is deliberate: connect appends without looking for duplicates, so one texture can
  // fill two input places.
  pipeline.connect(1, 2, 0);
  GLuint scene1 = pipeline.passAt(0)->output(1), first0 = pipeline.passAt(1)->output(0);
  EXPECT_THAT(inputsOf(*pipeline.passAt(2)), ElementsAre(scene1, first0, first0));
}

TEST_F(PassPipelineTest, RunFromZeroExecutesOneToFourAndLeavesTheSceneBufferBound) {
  PassPipeline pipeline(32, 18, {.colourCount = 1, .withDepth = true});
  // Eleven added passes and the scene buffer make a chain of twelve, positions 0 to 11.
  for (int i = 1; i < 12; ++i) pipeline.addPass(new RecordingPass(32, 18, 1));
  pipeline.beginFrame();
  GLuint sceneBuffer = pipeline.passAt(0)->target->framebuffer.name;
  ASSERT_EQ(boundFramebuffer(), sceneBuffer);
  EXPECT_EQ(currentViewport(), (Viewport{0, 0, 32, 18}));
  // The last position is exclusive, so 0 to 5 covers passes 1 to 4. Position 0 is the scene buffer
  // and leaves no execute line.
  pipeline.run(2.5f, 0, 5);
  EXPECT_THAT(journal, ElementsAre("execute 1 at 2.500000", "execute 2 at 2.500000", "execute 3 at 2.500000",
                                   "execute 4 at 2.500000"));
  EXPECT_EQ(boundFramebuffer(), sceneBuffer) << "first 0 does not end the scene buffer";
  // A run from 0 leaves the scene buffer bound, so the test ends it here to bring back the
  // window's framebuffer before the pipeline goes out of scope.
  pipeline.passAt(0)->end();
}

TEST_F(PassPipelineTest, RunFromOneEndsTheSceneBufferAndCapsLastAtTheChain) {
  PassPipeline pipeline(32, 18, {.colourCount = 1, .withDepth = true});
  for (int i = 1; i < 12; ++i) pipeline.addPass(new RecordingPass(32, 18, 1));
  pipeline.beginFrame();
  // A first position of 1 ends the scene buffer before pass 1 executes, and 9999 is cut to the
  // chain length of 12, so passes 1 to 11 run.
  pipeline.run(1.0f, 1, 9999);
  std::vector<std::string> expected;
  for (int i = 1; i < 12; ++i) expected.push_back("execute " + std::to_string(i) + " at 1.000000");
  EXPECT_THAT(journal, ElementsAreArray(expected));
  EXPECT_EQ(boundFramebuffer(), 0u);
  EXPECT_EQ(currentViewport(), (Viewport{0, 0, windowSize, windowSize})) << "the window's viewport is back";
}

// The profiler's hooks wrap each pass's execute, and time position 0 from beginFrame to the end
// of the scene buffer; a pipeline pointer tells pipelines apart.
TEST_F(PassPipelineTest, TimingHooksWrapEveryExecutedPassAndTheSceneBuffer) {
  PassPipeline pipeline(32, 18, {.colourCount = 1, .withDepth = true});
  for (int i = 1; i < 4; ++i) pipeline.addPass(new RecordingPass(32, 18, 1));
  // The hooks below capture nothing, so they can reach the expected pipeline only through a
  // variable with static storage.
  static const PassPipeline* expectedPipeline = nullptr;
  // Assigned apart from the declaration because a static initialiser runs once per process, while
  // a repeated test has a new pipeline each time.
  expectedPipeline = &pipeline;
  passTimingHooks.beginPass = [](const void* p, int32_t position) {
    journal.push_back(std::string(p == expectedPipeline ? "" : "other ") + "begin " +
                      std::to_string(position));
  };
  passTimingHooks.endPass = [](const void* p, int32_t position) {
    journal.push_back(std::string(p == expectedPipeline ? "" : "other ") + "end " + std::to_string(position));
  };
  // "begin 0" is recorded here and "end 0" inside run, when it closes the scene buffer ahead of
  // pass 1. The timing of position 0 thus spans two calls.
  pipeline.beginFrame();
  pipeline.run(1.0f, 1, 9999);
  // The hooks are global, so they are emptied at once; otherwise later frames and tests would
  // still write begin and end lines. The second half of the test relies on this too.
  passTimingHooks = PassTimingHooks{};
  EXPECT_THAT(journal,
              ElementsAre("begin 0", "end 0", "begin 1", "execute 1 at 1.000000", "end 1", "begin 2",
                          "execute 2 at 1.000000", "end 2", "begin 3", "execute 3 at 1.000000", "end 3"));
  journal.clear();
  pipeline.beginFrame();
  pipeline.run(1.0f, 1, 9999);
  EXPECT_THAT(journal, ElementsAre("execute 1 at 1.000000", "execute 2 at 1.000000", "execute 3 at 1.000000"))
      << "unset hooks are not called";
}

TEST_F(PassPipelineTest, UpdateSizeAtAnUnchangedRenderSizeMakesNoCall) {
  PassPipeline pipeline(32, 18, {.colourCount = 2, .mipmapped = true, .withDepth = true});
  pipeline.addPass(new RecordingPass(32, 18, 1));
  // Logging starts after construction, so the calls that create the targets are not counted.
  startGlCallLog();
  pipeline.updateSize();
  EXPECT_THAT(stopGlCallLog(), IsEmpty());
  EXPECT_THAT(journal, IsEmpty());
}

// The recording passes sit at positions 1 and 3, around a half-size program pass at 2. The journal
// shows the two of them, while the scene buffer and the program pass are checked through their
// targets.
TEST_F(PassPipelineTest, EveryPassIsResizedInChainOrderEachTimeTheRenderSizeChanges) {
  PassPipeline pipeline(32, 18, {.colourCount = 1, .withDepth = true});
  pipeline.addPass(new RecordingPass(32, 18, 1));
  pipeline.addProgramPass({.program = bareProgram, .scale = 2, .colourCount = 1});
  pipeline.addPass(new RecordingPass(32, 18, 1));
  renderWidth = 16;
  renderHeight = 16;
  pipeline.updateSize();
  EXPECT_THAT(journal, ElementsAre("resize 16x16", "resize 16x16"));
  EXPECT_EQ(pipeline.width, 16);
  EXPECT_EQ(pipeline.passAt(0)->target->width, 16);
  EXPECT_EQ(pipeline.passAt(2)->target->width, 8);
  EXPECT_EQ(pipeline.passAt(2)->target->height, 8);

  journal.clear();
  renderWidth = 32;
  renderHeight = 18;
  // beginFrame applies the new render size by itself, without a call to updateSize. It does so
  // before the frame is drawn, and the half-size pass becomes 16 x 9.
  pipeline.beginFrame();
  EXPECT_THAT(journal, ElementsAre("resize 32x18", "resize 32x18"));
  EXPECT_EQ(pipeline.passAt(2)->target->width, 16);
  EXPECT_EQ(pipeline.passAt(2)->target->height, 9);
  // The range from 1 to 1 is empty, so no pass executes, but a first position of 1 still ends the
  // scene buffer that beginFrame bound.
  pipeline.run(0, 1, 1);
}

TEST_F(PassPipelineTest, SettersReachADeclaredLocationAndLeaveThatProgramCurrent) {
  PassPipeline pipeline(32, 18, {.colourCount = 1, .withDepth = true});
  pipeline.addProgramPass({.program = uniformsProgram, .colourCount = 1});
  // With no program current beforehand, the check below can pass only if the setter itself made
  // the program current.
  gl.glUseProgram(0);
  pipeline.setPassFloat(1, 0, 7.5f);
  EXPECT_EQ(currentProgram(), static_cast<GLint>(programHandle(uniformsProgram)));
  EXPECT_FLOAT_EQ(uniformFloat(uniformsProgram, 0), 7.5f);

  float pairs[16];
  // Each value is half its index, so the y of element 7, at index 2 * 7 + 1 = 15, is 7.5. Array
  // elements take consecutive locations, which puts element 7 at 907.
  for (int i = 0; i < 16; ++i) pairs[i] = 0.5f * static_cast<float>(i);
  pipeline.setPassVec2Array(1, 900, 8, pairs);
  EXPECT_FLOAT_EQ(uniformFloat(uniformsProgram, 907, 1), 7.5f) << "element 7 of the array, y";
  float position[3] = {1, 2, 3};
  pipeline.setPassVec3(1, 11, 1, position);
  EXPECT_FLOAT_EQ(uniformFloat(uniformsProgram, 11, 2), 3.0f);
  Mat4 matrix;
  // Index 14 is column 3, row 2 in column-major order (3 * 4 + 2), the projection[3][2] that the
  // shader reads.
  matrix.m[14] = -0.25f;
  pipeline.setPassMat4(1, 4, matrix);
  EXPECT_FLOAT_EQ(uniformFloat(uniformsProgram, 4, 14), -0.25f);
}

TEST_F(PassPipelineTest, ASetterAimedAtALocationTheProgramLacksChangesNothing) {
  PassPipeline pipeline(32, 18, {.colourCount = 1, .withDepth = true});
  pipeline.addProgramPass({.program = bareProgram, .colourCount = 1});
  pipeline.addProgramPass({.program = uniformsProgram, .colourCount = 1});
  // The current program is one that does declare these locations, and it must still be current
  // after the setters aimed at pass 1, whose program lacks them. The empty log shows that they
  // return before any GL call, even glUseProgram.
  useProgram(uniformsProgram);
  float values[16] = {};
  Mat4 matrix;
  startGlCallLog();
  pipeline.setPassFloat(1, 0, 1.0f);
  pipeline.setPassVec2Array(1, 900, 8, values);
  pipeline.setPassVec3(1, 11, 1, values);
  pipeline.setPassMat4(1, 4, matrix);
  pipeline.setPassFloat(2, 12, 1.0f);  // the second pass's program declares 11, not 12
  EXPECT_THAT(stopGlCallLog(), IsEmpty());
  EXPECT_EQ(currentProgram(), static_cast<GLint>(programHandle(uniformsProgram)));
  // Clears the current program, which is context state that would otherwise carry over into the
  // next test.
  gl.glUseProgram(0);
}

}  // namespace
