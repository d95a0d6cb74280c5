// environment_probe_test.cpp — probe allocation (face sizes, cube-map state, opaque black on
// every level), its no-op when allocated, binding on consecutive units, and the default probe.
#include "gpu/environment_probe.h"

#include <GL/glext.h>
#include <gtest/gtest.h>

#include <vector>

#include "engine/engine.h"
#include "shell/gl_functions.h"
#include "tests/gpu/gl_inspect/gl_call_log.h"
#include "tests/gpu/gl_inspect/gl_state.h"

namespace {

class EnvironmentProbeTest : public testing::Test {
 protected:
  static void SetUpTestSuite() { startAtWindow(64); }
  void SetUp() override { startAtWindow(64); }
};

// Cube 0 follows the global captureFaceSize, and the others keep their sizes when it changes: with
// the software size cube 0 goes from 512 to 480 and cube 1 stays at 256.
TEST(ProbeFaceSizes, FollowTheRoughnessOfEachCube) {
  const int expected[probeCubeCount] = {512, 256, 128, 64, 64, 64, 32, 32, 32, 32, 32};
  for (int i = 0; i < probeCubeCount; ++i) EXPECT_EQ(faceSizeFor(i), expected[i]) << "cube " << i;
  EXPECT_FLOAT_EQ(roughnessFor(5), 0.5f);
  captureFaceSize = softwareCaptureFaceSize;
  EXPECT_EQ(faceSizeFor(0), 480) << "the capture on a software renderer";
  for (int i = 1; i < probeCubeCount; ++i) EXPECT_EQ(faceSizeFor(i), expected[i]) << "cube " << i;
  captureFaceSize = gpuCaptureFaceSize;
}

// The software renderer's capture size and every size the ray-march pipeline derives from it
// (its passes at 1, 1/2 and 1/8) are no powers of two, as none of the show's sizes are.
TEST(ProbeFaceSizes, TheSoftwareCaptureSizeHalvesToNoPowerOfTwo) {
  for (int divisor : {1, 2, 8}) {
    int side = softwareCaptureFaceSize / divisor;
    EXPECT_EQ(softwareCaptureFaceSize % divisor, 0);
    // The sides are 480, 240 and 60. side & (side - 1) clears the lowest set bit, which leaves
    // zero for a power of two: 64 gives 0, while 60 & 59 = 56.
    EXPECT_NE(side & (side - 1), 0) << side;
  }
}

// The RGBA of one texel of a cube-map face at a level.
std::vector<float> faceTexels(GLuint cube, GLenum face, int level) {
  glBindTexture(GL_TEXTURE_CUBE_MAP, cube);
  // The level's size is asked from GL, so a level that was never allocated has size 0 and gives an
  // empty vector, which the caller checks for.
  GLint size = 0;
  glGetTexLevelParameteriv(face, level, GL_TEXTURE_WIDTH, &size);
  std::vector<float> texels(static_cast<size_t>(size) * static_cast<size_t>(size) * 4);
  glPixelStorei(GL_PACK_ALIGNMENT, 1);
  glGetTexImage(face, level, GL_RGBA, GL_FLOAT, texels.data());
  glBindTexture(GL_TEXTURE_CUBE_MAP, 0);
  return texels;
}

TEST_F(EnvironmentProbeTest, AllocationMakesElevenOpaqueBlackCubeMapsWithTheirChains) {
  EnvironmentProbe probe;
  allocateProbe(probe);
  ASSERT_EQ(probe.cubeTextures.count, static_cast<uint32_t>(probeCubeCount));
  ASSERT_EQ(probe.faceSizes.count, static_cast<uint32_t>(probeCubeCount));
  EXPECT_NE(probe.captureFramebuffer, 0u);
  EXPECT_NE(probe.filterFramebuffer, 0u);
  EXPECT_TRUE(glIsEnabled(GL_TEXTURE_CUBE_MAP_SEAMLESS));
  // Allocation must leave the default framebuffer bound, although it made two of its own.
  EXPECT_EQ(boundFramebuffer(), 0u);
  for (int i = 0; i < probeCubeCount; ++i) {
    SCOPED_TRACE(testing::Message() << "cube " << i);
    GLuint cube = probe.cubeTextures[static_cast<uint32_t>(i)];
    EXPECT_EQ(probe.faceSizes[static_cast<uint32_t>(i)], faceSizeFor(i));
    glBindTexture(GL_TEXTURE_CUBE_MAP, cube);
    GLint value = 0;
    glGetTexParameteriv(GL_TEXTURE_CUBE_MAP, GL_TEXTURE_MIN_FILTER, &value);
    EXPECT_EQ(value, GL_LINEAR_MIPMAP_LINEAR);
    glGetTexParameteriv(GL_TEXTURE_CUBE_MAP, GL_TEXTURE_WRAP_R, &value);
    EXPECT_EQ(value, GL_CLAMP_TO_EDGE);
    glGetTexLevelParameteriv(GL_TEXTURE_CUBE_MAP_NEGATIVE_Z, 0, GL_TEXTURE_INTERNAL_FORMAT, &value);
    EXPECT_EQ(value, GL_RGBA16F);
    glBindTexture(GL_TEXTURE_CUBE_MAP, 0);
    // Level 0 and the 1 x 1 end of the chain, on the first and last face.
    int lastLevel = 0;
    // Counts the halvings down to 1: a 512 face ends at level 9 and a 32 face at level 5.
    for (int size = faceSizeFor(i); size > 1; size /= 2) ++lastLevel;
    for (GLenum face : {GL_TEXTURE_CUBE_MAP_POSITIVE_X, GL_TEXTURE_CUBE_MAP_NEGATIVE_Z}) {
      for (int level : {0, lastLevel}) {
        std::vector<float> texels = faceTexels(cube, face, level);
        ASSERT_FALSE(texels.empty());
        // Four floats per texel, so t is red and t + 3 is alpha. ASSERT leaves the test at the
        // first bad texel, where EXPECT could print thousands of failures.
        for (size_t t = 0; t < texels.size(); t += 4) {
          ASSERT_EQ(texels[t], 0.0f);
          ASSERT_EQ(texels[t + 3], 1.0f) << "opaque black, level " << level;
        }
      }
    }
  }
}

TEST_F(EnvironmentProbeTest, AllocatingAnAllocatedProbeMakesNoGlCall) {
  EnvironmentProbe probe;
  allocateProbe(probe);
  GLuint first = probe.cubeTextures[0];
  // The log starts after the first allocation, so an empty one means that the second call did not
  // even bind or query anything.
  startGlCallLog();
  allocateProbe(probe);
  EXPECT_TRUE(stopGlCallLog().empty());
  EXPECT_EQ(probe.cubeTextures[0], first);
}

TEST_F(EnvironmentProbeTest, BindingPutsCubeIOnUnitFirstPlusIAndSelectsUnit0) {
  EnvironmentProbe probe;
  allocateProbe(probe);
  // Selects another unit first, so that finding unit 0 selected afterwards is the work of
  // bindProbe.
  gl.glActiveTexture(GL_TEXTURE5);
  bindProbe(probe, 10);
  EXPECT_EQ(activeTextureUnit(), GL_TEXTURE0);
  for (int i = 0; i < probeCubeCount; ++i) {
    // The cube-map binding is read from the active unit, so each unit has to be selected before
    // the query; the eleven cubes sit on units 10 to 20.
    gl.glActiveTexture(GL_TEXTURE10 + i);
    GLint bound = 0;
    glGetIntegerv(GL_TEXTURE_BINDING_CUBE_MAP, &bound);
    EXPECT_EQ(static_cast<GLuint>(bound), probe.cubeTextures[static_cast<uint32_t>(i)]) << "unit " << 10 + i;
  }
  gl.glActiveTexture(GL_TEXTURE0);
}

TEST_F(EnvironmentProbeTest, TheDefaultProbeIsMadeOnceAndAllocated) {
  createDefaultProbe();
  EnvironmentProbe* made = engine().defaultProbe;
  ASSERT_NE(made, nullptr);
  EXPECT_EQ(made->cubeTextures.count, static_cast<uint32_t>(probeCubeCount));
  // The engine holds the probe by pointer; an equal pointer after the second call means it was not
  // made again.
  createDefaultProbe();
  EXPECT_EQ(engine().defaultProbe, made);
}

}  // namespace
