// ray_march_scene_gl_test.cpp — the ray-march scene on the test context with programs of the
// test's own: the nine positions and their wiring after setup, a node without a program, the
// probe it lights with (also with the default probe only), the capture switch in every mode
// pass, the 16:9 projection of the occlusion, and two nodes with different programs sharing
// the pipeline.
#include "nodes/ray_march_scene.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <string>
#include <typeinfo>
#include <vector>

#include "engine/engine.h"
#include "gpu/environment_probe.h"
#include "gpu/program_table.h"
#include "gpu/render_target.h"
#include "nodes/probe_build.h"
#include "nodes/ray_march_lighting_pass.h"
#include "nodes/ray_march_pipeline.h"
#include "nodes/ray_march_reflection_pass.h"
#include "passes/camera_uniforms.h"
#include "passes/glossy_pyramid_pass.h"
#include "passes/pass_pipeline.h"
#include "passes/program_pass.h"
#include "shell/gl_functions.h"
#include "shell/show_globals.h"
#include "tests/gpu/gl_inspect/gl_call_log.h"
#include "tests/gpu/gl_inspect/gl_state.h"
#include "tests/passes/pass_test_programs.h"
#include "tests/support/gl_test_context.h"

namespace {

using testing::ElementsAreArray;

// Runs the ray-march scene node on stand-alone shaders whose output colours spell out which
// program, mode, capture switch and time reached them, so that a texel read back shows what each
// pass was given. The fixture creates the context, programs, default probe and two long-lived
// nodes once, and both nodes draw through the single pipeline held by the engine. Each test
// renders a node into a fresh frame, then reads pass outputs, the frame, uniforms or texture
// bindings. Render size, frame index, probe list and the default-probe flag are globals, so a test
// that changes one must leave it as the next expects.
constexpr int windowSize = 64;
// Still 16:9, and small enough to draw often. At the largest pass scale, 8, the height becomes
// 22.5, so the target sizes also exercise the rounding.
constexpr int sceneWidth = 320, sceneHeight = 180;
// SetUp writes 60 degrees into this parameter slot, and the occlusion test works out its expected
// projection from that value.
constexpr int fieldOfViewSlot = 27;

// A mode program: every output says which program ran (its tag), in which mode, with which
// capture switch and time; the second and fourth outputs carry the probe position and the
// frame counter.
std::string modeProgramText(float tag) {
  // The first literal ends just after the opening parenthesis of vec4, so tag 0.25 gives
  // vec4(0.250000, passMode, captureSwitch, time). The switch defaults to -1, which is neither
  // expected value, and mode 0 belongs to no mode pass, so a missing upload shows up in the pixel.
  return R"(#version 430
layout(location = 0) uniform float time = 0.0;
layout(location = 52) uniform vec3 probePosition = vec3(0.0);
layout(location = 1001) uniform float captureSwitch = -1.0;
layout(location = 1013) uniform int frameCounter = 0;
layout(location = 1023) uniform float passMode = 0.0;
layout(location = 0) out vec4 out0;
layout(location = 1) out vec4 out1;
layout(location = 2) out vec4 out2;
layout(location = 3) out vec4 out3;
void main() {
  out0 = vec4()" +
         std::to_string(tag) + R"(, passMode, captureSwitch, time);
  out1 = vec4(probePosition, float(frameCounter));
  out2 = out0;
  out3 = out1;
  if (boundUniforms() < -1e30) out0 = vec4(0.5);
}
)";
}

// The occlusion declares the projection the scene sets on it.
const char* const occlusionText = R"(#version 430
layout(location = 10) uniform mat4 projection;
layout(location = 0) out vec4 colour;
void main() {
  colour = projection[0];
  if (boundUniforms() < -1e30) colour = vec4(0.5);
}
)";

// The glossy pyramid's level filter (29) and resolve (28) set the pixel size and level.
const char* const pyramidText = R"(#version 430
layout(location = 1000) uniform vec2 pixelsize = vec2(-1.0);
layout(location = 1001) uniform float level = -1.0;
layout(location = 0) out vec4 out0;
layout(location = 1) out vec4 out1;
void main() {
  out0 = vec4(pixelsize, level, 1.0);
  out1 = out0;
  if (boundUniforms() < -1e30) out0 = vec4(0.5);
}
)";

constexpr int programA = 37, programB = 38;
// Both tags are exact in binary and survive the trip through text and a float target, so the tests
// can compare with EXPECT_EQ. Neither equals the 0.5 the frame is cleared to.
constexpr float tagA = 0.25f, tagB = 0.75f;

// A scene node of this kind whose links are given; set up on creation.
RayMarchScene* makeNode(std::initializer_list<std::pair<int, int>> links) {
  // The caller owns the node: the fixture keeps its two for the whole suite, while a test that
  // makes another deletes it.
  RayMarchScene* node = new RayMarchScene;
  for (auto [kind, value] : links) node->addLink(kind, value);
  node->setup();
  return node;
}

// Holds what the tests share: nodes and programs that last for the suite, and a frame target that
// is made anew for each test.
class RayMarchSceneTest : public testing::Test {
 protected:
  static void SetUpTestSuite() {
    createTestGlContext(windowSize, windowSize);
    // Static, so the pointers from c_str stay valid after this function returns.
    static const std::string a = modeProgramText(tagA), b = modeProgramText(tagB);
    buildPassTestPrograms({{programA, a.c_str()},
                           {programB, b.c_str()},
                           {31, occlusionText},
                           {28, pyramidText},
                           {29, pyramidText}});
    // The parameter bank must have its slots before SetUp writes the field of view into slot 27.
    ensureBankSlots(400);
    // Set before the nodes are made, because the construction test expects passes of this size
    // without having drawn anything.
    renderWidth = sceneWidth;
    renderHeight = sceneHeight;
    createDefaultProbe();
    // Kind 3 carries the program and kind 1 the probe index. This node asks for probe 0, which
    // exists only in tests that add one.
    nodeA = makeNode({{4, 0}, {1, 0}, {3, programA}});
    // Without a link of kind 1 this node has no probe of its own, whatever the probe list holds.
    nodeB = makeNode({{4, 0}, {3, programB}});
  }

  void SetUp() override {
    startAtWindow(windowSize);
    renderWidth = sceneWidth;
    renderHeight = sceneHeight;
    engine().parameters.current[fieldOfViewSlot] = 60;
    // An empty list makes the first probe a test adds number 0, the index nodeA links to.
    engine().probes.reset();
    create(frame, sceneWidth, sceneHeight, 1, true, true);
  }

  void TearDown() override {
    destroy(frame);
    renderWidth = 1280;
    renderHeight = 720;
  }

  static PassPipeline& pipeline() { return *engine().secondPipeline; }

  // The node's scene into the test's frame, as the scene pipeline's scene buffer would take it.
  void render(RayMarchScene& node, bool capture = false, float time = 2.5f) {
    bind(frame);
    // Grey differs from both tags, so a frame nothing was drawn into cannot pass for a lit one.
    glClearColor(0.5f, 0.5f, 0.5f, 0.5f);
    glClear(GL_COLOR_BUFFER_BIT);
    // The first argument is the time the programs receive. The second is a very different number,
    // so mixing up the two would show in the time channel.
    node.renderScene(time, 100.0f, capture);
    unbind(frame);
  }

  // One texel is enough, since the mode programs write the same colour to every fragment they
  // cover.
  std::array<float, 4> framePixel() const { return texel(colourTexture(frame, 0), 0, 7, 5); }
  static std::array<float, 4> outputPixel(int position, int output = 0) {
    // Texel (3, 2) lies inside even the smallest target, the 40 x 22 cone pre-pass.
    return texel(pipeline().passAt(position)->output(output), 0, 3, 2);
  }

  RenderTarget frame;
  static RayMarchScene* nodeA;
  static RayMarchScene* nodeB;
};

RayMarchScene* RayMarchSceneTest::nodeA = nullptr;
RayMarchScene* RayMarchSceneTest::nodeB = nullptr;

// Inputs of every position after setup, by texture unit, as (position, output).
const std::vector<Wire> expectedInputs[rayMarchPositionCount] = {
    {},                                                        // 0 never drawn into
    {{0, 0}},                                                  // 1 cone pre-pass
    {{1, 0}},                                                  // 2 G-buffer
    {{2, 0}, {2, 1}},                                          // 3 ambient occlusion
    {{3, 0}, {2, 0}, {2, 1}},                                  // 4 occlusion filter
    {{2, 0}, {2, 1}},                                          // 5 reflection
    {{5, 0}},                                                  // 6 firefly suppression
    {{6, 0}, {2, 1}, {2, 0}, {2, 2}},                          // 7 glossy pyramid
    {{2, 0}, {2, 1}, {2, 2}, {2, 3}, {7, 0}, {4, 0}, {3, 0}},  // 8 lighting
};

TEST_F(RayMarchSceneTest, EveryPositionReadsTheOutputsTheTableGivesUnitByUnit) {
  // Asserted rather than expected, because the loop below indexes the passes up to this count.
  ASSERT_EQ(pipeline().passes.count, static_cast<uint32_t>(rayMarchPositionCount));
  for (int position = 0; position < rayMarchPositionCount; ++position) {
    SCOPED_TRACE("position " + std::to_string(position));
    // The match is ordered and also checks the length. In row 8, for example, the fifth entry
    // means that unit 4 reads output 0 of position 7.
    EXPECT_THAT(inputsOf(*pipeline().passAt(position)),
                ElementsAreArray(wiredTextures(pipeline(), expectedInputs[position])));
  }
}

// One expected row per position. The target size is the render size divided by the scale, so scale
// 2 gives 160 x 90, and zero outputs means the pass has no target and draws into whatever frame is
// bound.
struct Construction {
  const std::type_info* kind;
  int program;  // -1: a mode pass, whose program the node sets
  float scale;
  int outputs;
  bool depth;
  int width, height;  // of the target at 320 x 180; 0 without one
};

TEST_F(RayMarchSceneTest, ThePositionsAreBuiltAsTheTableSaysAndOnlyTheModePassesLearnTheirPosition) {
  const Construction rows[rayMarchPositionCount] = {
      {&typeid(ProgramPass), 0, 1, 1, true, 320, 180},
      {&typeid(ProgramPass), -1, 8, 1, false, 40, 22},  // 22.5 rounds to even
      {&typeid(ProgramPass), -1, 1, 4, true, 320, 180},
      {&typeid(ProgramPass), 31, 2, 1, false, 160, 90},
      {&typeid(ProgramPass), 19, 2, 1, false, 160, 90},
      {&typeid(RayMarchReflectionPass), -1, 2, 1, true, 160, 90},
      {&typeid(ProgramPass), 30, 2, 1, false, 160, 90},
      {&typeid(GlossyPyramidPass), 0, 2, 1, false, 160, 90},
      {&typeid(RayMarchLightingPass), -1, 1, 0, false, 0, 0},
  };
  for (int position = 0; position < rayMarchPositionCount; ++position) {
    SCOPED_TRACE("position " + std::to_string(position));
    Pass* pass = pipeline().passAt(position);
    const Construction& row = rows[position];
    // Compares the dynamic type exactly, so a subclass of ProgramPass in a plain row would fail.
    EXPECT_EQ(typeid(*pass), *row.kind);
    // Mode passes are left out because their program is whichever node drew last, which depends on
    // the tests run before.
    if (row.program >= 0) {
      EXPECT_EQ(pass->programIndex(), row.program);
    }
    EXPECT_EQ(pass->scale, row.scale);
    EXPECT_EQ(pass->outputCount(), row.outputs);
    EXPECT_FALSE(pass->mipmapped);
    EXPECT_FALSE(pass->drawOnce);
    // This is the full render width even for scaled passes: position 1 has width 320 here but a
    // target 40 wide.
    EXPECT_EQ(pass->width, sceneWidth);
    // Counting to exactly one also fails a position listed twice. The result must agree with both
    // the pass's own flag and the -1 rows of the table, which are positions 1, 2, 5 and 8.
    bool modePass = std::count(std::begin(modePositions), std::end(modePositions), position) == 1;
    EXPECT_EQ(pass->setsPassIndex, modePass);
    EXPECT_EQ(row.program == -1, modePass);
    if (row.outputs > 0) {
      EXPECT_EQ(pass->target->hasDepth, row.depth);
      EXPECT_EQ(pass->target->width, row.width);
      EXPECT_EQ(pass->target->height, row.height);
    } else {
      EXPECT_EQ(pass->target, nullptr);
    }
  }
}

TEST_F(RayMarchSceneTest, TheFirstNodeBuildsThePipelineOnceAndLaterNodesShareIt) {
  PassPipeline* before = engine().secondPipeline;
  PassPipeline* scene = engine().scenePipeline;
  RayMarchScene* third = makeNode({{3, programA}});
  EXPECT_EQ(engine().secondPipeline, before);
  EXPECT_EQ(engine().scenePipeline, scene);
  EXPECT_NE(engine().secondPipeline, engine().scenePipeline);
  EXPECT_EQ(pipeline().passes.count, static_cast<uint32_t>(rayMarchPositionCount));
  // The shared pipeline has to outlive this node, as later tests go on drawing through it.
  delete third;
}

TEST_F(RayMarchSceneTest, ANodeWithoutAProgramSetsTheViewportAndDrawsNothing) {
  // Two ways to have no program: no link of kind 3 at all, and a link that holds the explicit
  // no-program word.
  for (auto links : {std::vector<std::pair<int, int>>{{4, 0}, {1, 0}},
                     std::vector<std::pair<int, int>>{{3, noProgramWord}}}) {
    RayMarchScene node;
    for (auto [kind, value] : links) node.addLink(kind, value);
    node.setup();
    bind(frame);
    glClearColor(0.5f, 0.5f, 0.5f, 0.5f);
    glClear(GL_COLOR_BUFFER_BIT);
    // An odd viewport, so that the full-size one found afterwards can only have been set by
    // renderScene.
    glViewport(1, 2, 3, 4);
    // Logging starts after the test's own clear and viewport calls, so the counts below cover
    // renderScene alone.
    startGlCallLog();
    node.renderScene(1.0f, 2.0f, false);
    std::vector<std::string> calls = stopGlCallLog();
    EXPECT_EQ(currentViewport(), (Viewport{0, 0, sceneWidth, sceneHeight}));
    EXPECT_EQ(boundFramebuffer(), frame.framebuffer.name) << "nothing of the pipeline was bound";
    unbind(frame);
    EXPECT_EQ(std::count(calls.begin(), calls.end(), "glDrawArrays"), 0);
    EXPECT_EQ(std::count(calls.begin(), calls.end(), "glUseProgram"), 0);
    EXPECT_EQ(framePixel(), (std::array<float, 4>{0.5f, 0.5f, 0.5f, 0.5f}));
  }
}

TEST_F(RayMarchSceneTest, TheFourModePassesRunTheNodesProgramEachInItsOwnModeIntoTheBoundFrame) {
  // An arbitrary non-zero value, distinct from the counter's shader default of 0. It is put back
  // at the end because the fixture does not reset it.
  frameIndex = 17;
  render(*nodeA, false, 2.5f);
  // The fourth mode pass, position 8, has no output of its own, so its result is read from the
  // frame below.
  for (int position : {1, 2, 5}) {
    SCOPED_TRACE("position " + std::to_string(position));
    std::array<float, 4> pixel = outputPixel(position);
    EXPECT_EQ(pixel[0], tagA);
    EXPECT_EQ(pixel[1], static_cast<float>(position));
    EXPECT_EQ(pixel[3], 2.5f);
  }
  // Output 1 holds the probe position in its first three channels and the frame counter in the
  // fourth.
  EXPECT_EQ(outputPixel(2, 1)[3], 17.0f) << "frame counter";
  std::array<float, 4> lit = framePixel();
  EXPECT_EQ(lit[0], tagA);
  EXPECT_EQ(lit[1], 8.0f);
  EXPECT_EQ(lit[3], 2.5f);
  EXPECT_EQ(boundFramebuffer(), 0u);
  frameIndex = 0;
}

TEST_F(RayMarchSceneTest, TheCaptureSwitchIsOneInAllFourModePassesWhileCapturingAndZeroOtherwise) {
  // Uniform values persist in a program between draws, so going on, off and on again fails if the
  // switch is written in only one of the two states.
  for (bool capture : {true, false, true}) {
    SCOPED_TRACE(capture ? "capture" : "normal frame");
    float expected = capture ? 1.0f : 0.0f;
    render(*nodeB, capture);
    EXPECT_EQ(outputPixel(1)[2], expected);
    EXPECT_EQ(outputPixel(2)[2], expected);
    EXPECT_EQ(outputPixel(2, 2)[2], expected);
    EXPECT_EQ(outputPixel(5)[2], expected);
    EXPECT_EQ(framePixel()[2], expected);
    EXPECT_EQ(uniformFloat(programB, 1001), expected);
  }
}

// The cube maps bound on units 10 to 20.
std::vector<GLuint> environmentUnits() {
  std::vector<GLuint> names;
  for (int unit = 10; unit <= 20; ++unit) {
    // A binding query answers for the active unit only, so each unit is selected before it is
    // asked.
    gl.glActiveTexture(GL_TEXTURE0 + static_cast<GLenum>(unit));
    GLint name = 0;
    glGetIntegerv(GL_TEXTURE_BINDING_CUBE_MAP, &name);
    names.push_back(static_cast<GLuint>(name));
  }
  gl.glActiveTexture(GL_TEXTURE0);
  return names;
}

// Copies the names in stored order, which the tests compare with unit order: item 0 belongs on
// unit 10, item 10 on unit 20.
std::vector<GLuint> cubesOf(const EnvironmentProbe& probe) {
  return std::vector<GLuint>(probe.cubeTextures.items, probe.cubeTextures.items + probe.cubeTextures.count);
}

TEST_F(RayMarchSceneTest, TheNodesProbeLightsItWithItsPositionAndAMissingOneGivesTheDefaultProbe) {
  EnvironmentProbe* own = new EnvironmentProbe;
  allocateProbe(*own);
  own->position = Vec3(3, -4, 5);
  ASSERT_EQ(addProbe(own), 0);
  const std::vector<GLuint> defaults = cubesOf(*engine().defaultProbe);
  // Eleven cube maps fill units 10 to 20 exactly, so the comparison leaves no unit unchecked.
  ASSERT_EQ(defaults.size(), 11u);

  render(*nodeA);  // probe link 0: the probe just added
  EXPECT_THAT(environmentUnits(), ElementsAreArray(cubesOf(*own)));
  EXPECT_EQ(uniformFloat(programA, 52, 0), 3.0f);
  EXPECT_EQ(uniformFloat(programA, 52, 1), -4.0f);
  EXPECT_EQ(framePixel()[0], tagA);

  // The added probe stays in the list for all three cases. Index 1 is just past a list of one, -7
  // lies before it, and the last node names no probe.
  struct Case {
    const char* what;
    std::vector<std::pair<int, int>> links;
  } cases[] = {
      {"probe index past the list", {{1, 1}, {3, programA}}},
      {"negative probe index", {{1, -7}, {3, programA}}},
      {"no probe link", {{3, programA}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    RayMarchScene node;
    for (auto [kind, value] : c.links) node.addLink(kind, value);
    node.setup();
    // glUniform writes to the program in use, so it is selected first. The planted 9 is not a
    // coordinate of either probe position in the test, and finding it after the draw proves that
    // nothing overwrote it.
    useProgram(programA);
    gl.glUniform3f(52, 9, 9, 9);
    render(node);
    EXPECT_THAT(environmentUnits(), ElementsAreArray(defaults));
    EXPECT_EQ(uniformFloat(programA, 52, 0), 9.0f) << "no probe position is uploaded";
    EXPECT_EQ(framePixel()[0], tagA);
  }
  // The list is emptied before the probe is deleted, so it never holds a pointer to freed memory.
  engine().probes.reset();
  delete own;
}

// The render tool's --default-probe: a node whose probe exists lights with the default probe
// all the same, and uploads no probe position; switched back, it has its own again.
TEST_F(RayMarchSceneTest, WithTheDefaultProbeOnlyANodeWithItsOwnProbeLightsWithTheDefaultOne) {
  EnvironmentProbe* own = new EnvironmentProbe;
  allocateProbe(*own);
  own->position = Vec3(3, -4, 5);
  ASSERT_EQ(addProbe(own), 0);
  // Set only after the assertion above, which would leave the test early and carry the flag into
  // later tests.
  defaultProbeOnly = true;
  useProgram(programA);
  gl.glUniform3f(52, 9, 9, 9);
  render(*nodeA);
  EXPECT_THAT(environmentUnits(), ElementsAreArray(cubesOf(*engine().defaultProbe)));
  EXPECT_EQ(uniformFloat(programA, 52, 0), 9.0f) << "no probe position is uploaded";
  EXPECT_EQ(framePixel()[0], tagA);
  defaultProbeOnly = false;
  render(*nodeA);
  EXPECT_THAT(environmentUnits(), ElementsAreArray(cubesOf(*own)));
  EXPECT_EQ(uniformFloat(programA, 52, 0), 3.0f);
  engine().probes.reset();
  delete own;
}

TEST_F(RayMarchSceneTest, TheOcclusionGetsThe16To9ProjectionWhateverTheRenderSize) {
  // The square size would give a different matrix if the render aspect were used. Ending on 320 x
  // 180 also returns the shared pipeline to the size the construction test expects.
  for (auto [width, height] : {std::pair{320, 180}, std::pair{512, 512}, std::pair{320, 180}}) {
    SCOPED_TRACE(std::to_string(width) + " x " + std::to_string(height));
    renderWidth = width;
    renderHeight = height;
    RenderTarget face;
    create(face, width, height, 1, true, false);
    bind(face);
    nodeB->renderScene(1.0f, 1.0f, true);
    unbind(face);
    destroy(face);
    // The pipeline does follow the render size; only the projection keeps its fixed aspect.
    EXPECT_EQ(pipeline().width, width);
    EXPECT_EQ(pipeline().passAt(gbufferPosition)->target->height, height);
    Mat4 expected = projectionMatrix(sceneAspect);
    for (int i = 0; i < 16; ++i) EXPECT_EQ(uniformFloat(31, 10, i), expected.m[i]) << i;
    // gluPerspective of 60 degrees: 1 / tan(30 degrees) up, that over 16/9 across.
    double focal = 1.0 / std::tan(30.0 * M_PI / 180.0);
    // At 60 degrees the focal length is about 1.732, and across it is 1.732 * 9 / 16, about 0.974.
    // With the aspect of the 512 x 512 target both would be 1.732.
    EXPECT_NEAR(uniformFloat(31, 10, 5), focal, 1e-6);
    EXPECT_NEAR(uniformFloat(31, 10, 0), focal * 9.0 / 16.0, 1e-6);
  }
}

TEST_F(RayMarchSceneTest, TwoNodesWithDifferentProgramsInConsecutiveFramesEachRunTheirOwn) {
  // Alternating twice makes each node draw straight after the other, so a program left in the
  // shared passes by the previous node would show as the wrong tag.
  for (RayMarchScene* node : {nodeA, nodeB, nodeA, nodeB}) {
    float tag = node == nodeA ? tagA : tagB;
    SCOPED_TRACE("program " + std::to_string(node->program));
    render(*node);
    for (int position : modePositions) EXPECT_EQ(pipeline().passAt(position)->programIndex(), node->program);
    EXPECT_EQ(outputPixel(1)[0], tag);
    EXPECT_EQ(outputPixel(2)[0], tag);
    EXPECT_EQ(outputPixel(5)[0], tag);
    EXPECT_EQ(framePixel()[0], tag);
  }
}

}  // namespace
