// probe_build_gl_test.cpp — capturing a probe from a test node that paints each face by its
// camera, and building it: the faces, the camera and render size put back, the previous cube 0
// seen during the capture, and the filtered cubes.
#include "nodes/probe_build.h"

#include <GL/gl.h>
#include <GL/glext.h>
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <vector>

#include "data/probe_table.h"
#include "engine/engine.h"
#include "engine/node.h"
#include "gpu/program_table.h"
#include "shell/gl_functions.h"
#include "shell/show_globals.h"
#include "tests/engine/engine_fixture.h"
#include "tests/support/gl_test_context.h"

namespace {

// Paints the bound face with its camera forward mapped to 0..1, and records what it was given.
class FacePainter : public Node {
 public:
  void renderScene(float localTime, float showTime, bool capture) override {
    const float* slot = engine().parameters.current.items;
    glClearColor(0.5f + 0.5f * slot[21], 0.5f + 0.5f * slot[22], 0.5f + 0.5f * slot[23], 1);
    glClear(GL_COLOR_BUFFER_BIT);
    calls.push_back({localTime, showTime, capture, renderWidth, renderHeight, slot[27], seenCube()});
  }

  struct Call {
    float localTime, showTime;
    bool capture;
    int width, height;
    float fieldOfView;
    GLuint cube0;
  };
  std::vector<Call> calls;
  EnvironmentProbe* watched = nullptr;

 private:
  GLuint seenCube() const { return watched ? watched->cubeTextures[0] : 0; }
};

std::array<float, 4> faceTexel(GLuint cube, int face, int level, int size) {
  std::vector<std::array<float, 4>> texels(static_cast<size_t>(size * size));
  glBindTexture(GL_TEXTURE_CUBE_MAP, cube);
  glGetTexImage(GL_TEXTURE_CUBE_MAP_POSITIVE_X + face, level, GL_RGBA, GL_FLOAT, texels.data());
  glBindTexture(GL_TEXTURE_CUBE_MAP, 0);
  return texels[static_cast<size_t>(size / 2 * size + size / 2)];
}

class ProbeBuildTest : public testing::Test {
 protected:
  static void SetUpTestSuite() {
    createTestGlContext();
    buildPrograms(nullptr);
  }

  void SetUp() override {
    resetEngine();
    // Slots 0-27 with the camera of the show's defaults, and a clip that moves it.
    addTestParameter(std::vector<float>(18, 0.0f));
    camera = addTestParameter({1, 1, 1, 0, 0, -1, 0, 1, 0, 60});
    painter = new FacePainter;
    painter->clip.start = 200;
    painter->clip.end = 240;
    painter->clip.tracks.push(makeTrack(camera, {{0, {2, 3, 4, 0, 0, -1, 0, 1, 0, 45}}}));
    engine().nodes.push(painter);
    engine().clips.push(&painter->clip);
    renderWidth = 1280;
    renderHeight = 720;
  }

  void TearDown() override { resetEngine(); }

  int camera = 0;
  FacePainter* painter = nullptr;
};

TEST_F(ProbeBuildTest, TheTableMakesOneProbePerEntryInOrder) {
  createProbesFromTable();
  ASSERT_EQ(probeCount(), int(probeTableCount));
  EXPECT_EQ(probe(0)->time, 275.0f);
  EXPECT_EQ(probe(0)->position.x, -33.2154f);
  EXPECT_EQ(probe(0)->position.y, 1.28141f);
  EXPECT_EQ(probe(0)->position.z, -42.9497f);
  EXPECT_EQ(probe(1)->time, 228.0f);
  EXPECT_EQ(probe(1)->position.x, 6.16626f);
  EXPECT_EQ(probe(1)->position.y, 2.24823f);
  EXPECT_EQ(probe(1)->position.z, -7.37977f);
  EXPECT_TRUE(probe(0)->cubeTextures.count == 0);  // allocated later, after the text layers
}

TEST_F(ProbeBuildTest, CaptureRendersEveryFaceFromThePointAndPutsTheShowBack) {
  EnvironmentProbe probe;
  probe.time = 228;
  probe.position = {6, 2, -7};
  allocateProbe(probe);
  painter->watched = &probe;
  const GLuint previous = probe.cubeTextures[0];
  captureProbe(probe);

  ASSERT_EQ(painter->calls.size(), 6u);
  for (const FacePainter::Call& call : painter->calls) {
    EXPECT_EQ(call.localTime, 28.0f);
    EXPECT_EQ(call.showTime, 228.0f);
    EXPECT_TRUE(call.capture);
    EXPECT_EQ(call.width, 512);
    EXPECT_EQ(call.height, 512);
    EXPECT_EQ(call.fieldOfView, 90.0f);
    // The scene sees the last capture while the new one is drawn.
    EXPECT_EQ(call.cube0, previous);
  }
  EXPECT_NE(probe.cubeTextures[0], previous);
  EXPECT_FALSE(glIsTexture(previous));

  // Face i shows its own forward direction; the mip chain is built.
  for (int face = 0; face < 6; ++face) {
    std::array<float, 4> texel = faceTexel(probe.cubeTextures[0], face, 0, 512);
    const Vec3 f = faceBasis[face].forward;
    EXPECT_NEAR(texel[0], 0.5f + 0.5f * f.x, 1e-3) << "face " << face;
    EXPECT_NEAR(texel[1], 0.5f + 0.5f * f.y, 1e-3) << "face " << face;
    EXPECT_NEAR(texel[2], 0.5f + 0.5f * f.z, 1e-3) << "face " << face;
    EXPECT_NEAR(faceTexel(probe.cubeTextures[0], face, 9, 1)[0], 0.5f + 0.5f * f.x, 1e-3) << "face " << face;
  }

  EXPECT_EQ(renderWidth, 1280);
  EXPECT_EQ(renderHeight, 720);
  const float* slot = engine().parameters.current.items;
  const float tracked[10] = {2, 3, 4, 0, 0, -1, 0, 1, 0, 45};
  for (int i = 0; i < 10; ++i) EXPECT_EQ(slot[18 + i], tracked[i]) << "slot " << 18 + i;
}

TEST_F(ProbeBuildTest, AProbeWhoseTimeLiesInNoNodeKeepsItsBlackCapture) {
  EnvironmentProbe probe;
  probe.time = 100;
  allocateProbe(probe);
  const GLuint previous = probe.cubeTextures[0];
  captureProbe(probe);
  EXPECT_TRUE(painter->calls.empty());
  EXPECT_EQ(probe.cubeTextures[0], previous);
  EXPECT_EQ(faceTexel(previous, 0, 9, 1), (std::array<float, 4>{0, 0, 0, 1}));
}

TEST_F(ProbeBuildTest, FilteringSpreadsTheCaptureIntoEveryRougherCubeAndRefiningReplacesThem) {
  EnvironmentProbe probe;
  probe.time = 210;
  captureProbe(probe);
  // Few samples keep the test short; the lobe's shape is the filter's own test.
  prefilterProbe(probe, 0.001f, false);
  std::vector<GLuint> filtered(probe.cubeTextures.items + 1, probe.cubeTextures.items + probeCubeCount);
  prefilterProbe(probe, 0.001f, true);
  for (int cube = 1; cube < probeCubeCount; ++cube) {
    SCOPED_TRACE(testing::Message() << "cube " << cube);
    const GLuint name = probe.cubeTextures[static_cast<uint32_t>(cube)];
    EXPECT_FALSE(glIsTexture(filtered[static_cast<size_t>(cube - 1)]));
    EXPECT_TRUE(glIsTexture(name));
    // The +Y face looks straight up at green 1, the -Y face down at green 0.
    const int size = probe.faceSizes[static_cast<uint32_t>(cube)];
    std::array<float, 4> up = faceTexel(name, 2, 0, size);
    std::array<float, 4> down = faceTexel(name, 3, 0, size);
    EXPECT_GT(up[1], down[1] + 0.1f);
    EXPECT_EQ(up[3], 1.0f);
  }
  EXPECT_EQ(renderWidth, 1280);
}

}  // namespace
