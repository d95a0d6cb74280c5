// compute_mesh_scene_gl_test.cpp — the compute-mesh scene's frame with the built-in programs:
// the command it resets and fills, the draw that uses exactly its count, the picture, and a
// whole frame through the scene pipeline without a heap block.
#include "nodes/compute_mesh_scene.h"

#include <GL/gl.h>
#include <GL/glext.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <vector>

#include "engine/engine.h"
#include "gpu/program_table.h"
#include "gpu/render_target.h"
#include "shell/gl_functions.h"
#include "shell/show_globals.h"
#include "tests/support/gl_test_context.h"
#include "tests/support/heap_count.h"

namespace {

constexpr int frameWidth = 320, frameHeight = 180;
// The grid has 33^3 points and three edges from each: every one is drawn as a line, those that
// leave the grid collapsed to a point.
constexpr GLuint gridLines = 33 * 33 * 33 * 3;

class ComputeMeshSceneTest : public testing::Test {
 protected:
  static void SetUpTestSuite() {
    createTestGlContext();
    buildPrograms(nullptr);
    ParameterBank& bank = engine().parameters;
    ParameterDesc desc;
    desc.componentCount = 400;
    for (int i = 0; i < desc.componentCount; ++i) desc.defaults.push(0.0f);
    bank.addParameter(desc);
    scene = new ComputeMeshScene;
    scene->setup();
  }

  void SetUp() override {
    float* slot = engine().parameters.current.items;
    for (uint32_t i = 0; i < engine().parameters.current.count; ++i) slot[i] = 0;
    // The camera in grid units, 44 units in front of the grid's centre, looking at it.
    const float camera[10] = {16, 16, 60, 0, 0, -1, 0, 1, 0, 60};
    for (int i = 0; i < 10; ++i) slot[18 + i] = camera[i];
    slot[10] = 0.5f;  // tuning.x, the vertex relaxation
    renderWidth = frameWidth;
    renderHeight = frameHeight;
  }

  void TearDown() override {
    renderWidth = 1280;
    renderHeight = 720;
  }

  // One frame of the scene into a fresh target; primitives counts what its draws produced.
  std::vector<TestPixel> render(GLuint* primitives = nullptr) {
    RenderTarget target;
    create(target, frameWidth, frameHeight, 1, false, true);
    bind(target);
    GLuint query = 0;
    gl.glGenQueries(1, &query);
    gl.glBeginQuery(GL_PRIMITIVES_GENERATED, query);
    scene->renderScene(0, 0, false);
    gl.glEndQuery(GL_PRIMITIVES_GENERATED);
    GLuint generated = 0;
    gl.glGetQueryObjectuiv(query, GL_QUERY_RESULT, &generated);
    gl.glDeleteQueries(1, &query);
    if (primitives) *primitives = generated;
    std::vector<TestPixel> pixels = readPixels(0, 0, frameWidth, frameHeight);
    unbind(target);
    destroy(target);
    return pixels;
  }

  static std::vector<uint32_t> command() {
    std::vector<uint32_t> words(6);
    gl.glBindBuffer(GL_DRAW_INDIRECT_BUFFER, scene->drawCommand);
    const void* mapped = gl.glMapBufferRange(GL_DRAW_INDIRECT_BUFFER, 0, 24, GL_MAP_READ_BIT);
    EXPECT_NE(mapped, nullptr);
    if (mapped) std::copy_n(static_cast<const uint32_t*>(mapped), 6, words.begin());
    gl.glUnmapBuffer(GL_DRAW_INDIRECT_BUFFER);
    gl.glBindBuffer(GL_DRAW_INDIRECT_BUFFER, 0);
    return words;
  }

  static ComputeMeshScene* scene;
};

ComputeMeshScene* ComputeMeshSceneTest::scene = nullptr;

TEST_F(ComputeMeshSceneTest, TheDrawUsesExactlyTheIndexCountTheFrameWrote) {
  GLuint primitives = 0;
  std::vector<TestPixel> pixels = render(&primitives);
  std::vector<uint32_t> words = command();
  EXPECT_GT(words[0], 3000u);
  EXPECT_EQ(words[0] % 3, 0u);
  EXPECT_EQ(words[1], 1u);
  EXPECT_GT(words[5], 1000u);  // vertices
  EXPECT_EQ(primitives, words[0] / 3 + gridLines);
  // The mesh covers the middle of the picture with its opaque noise colour.
  const TestPixel centre = pixels[(frameHeight / 2) * frameWidth + frameWidth / 2];
  EXPECT_GT(centre.r + centre.g + centre.b, 60);
  EXPECT_EQ(centre.a, 255);
}

TEST_F(ComputeMeshSceneTest, RenderingTwiceGivesTheSameMeshAndPicture) {
  std::vector<TestPixel> first = render();
  std::vector<uint32_t> firstCommand = command();
  std::vector<TestPixel> second = render();
  EXPECT_EQ(command(), firstCommand);
  EXPECT_EQ(first, second);
}

TEST_F(ComputeMeshSceneTest, AShapeThatCrossesNoEdgeDrawsOnlyTheGridLines) {
  float* slot = engine().parameters.current.items;
  slot[15] = slot[16] = slot[17] = 10;  // the shape's offset: far off the grid
  GLuint primitives = 0;
  std::vector<TestPixel> pixels = render(&primitives);
  EXPECT_EQ(command()[0], 0u);
  EXPECT_EQ(primitives, gridLines);
  // Nothing opaque: only the lines' glow, added with alpha 0.05 over black.
  int lit = 0;
  for (const TestPixel& p : pixels) lit += p.r + p.g + p.b > 0;
  EXPECT_GT(lit, 0);
  const TestPixel centre = pixels[(frameHeight / 2) * frameWidth + frameWidth / 2];
  EXPECT_LT(centre.a, 255);
}

TEST_F(ComputeMeshSceneTest, AWholeFrameTakesNothingFromTheHeap) {
  // The first frame at this size resizes the scene pipeline's targets, and the first two let
  // the software driver compile the shader variants of both history parities: its compiler
  // takes blocks through the process's operator new, which is the player's.
  for (int frame = 0; frame < 2; ++frame) scene->drawFrame(0.5f + static_cast<float>(frame), 0.5f);
  ASSERT_TRUE(heapCountSeesThePlayersBlocks());

  startHeapCount();
  for (int frame = 0; frame < 3; ++frame) scene->drawFrame(2.5f + static_cast<float>(frame), 1.0f);
  EXPECT_EQ(stopHeapCount(), 0);
  EXPECT_GT(command()[0], 0u);  // the frames extracted a mesh
}

}  // namespace
