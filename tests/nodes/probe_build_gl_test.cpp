// probe_build_gl_test.cpp — capturing a probe from a test node that paints each face by its
// camera, and building it: the faces, the camera and render size put back, the previous cube 0
// seen during the capture, and the filtered cubes.
#include "nodes/probe_build.h"

#include <GL/gl.h>
#include <GL/glext.h>
#include <dlfcn.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdlib>
#include <string>
#include <utility>
#include <vector>

#include "data/probe_table.h"
#include "engine/engine.h"
#include "engine/node.h"
#include "gpu/program_table.h"
#include "platform/platform.h"
#include "shell/gl_functions.h"
#include "shell/loading_screen.h"
#include "shell/show_globals.h"
#include "tests/engine/engine_fixture.h"
#include "tests/support/gl_test_context.h"

struct SDL_Window;

namespace {

int swaps = 0;  // buffer swaps of this process so far

}  // namespace

// Every buffer swap of this executable passes through here on its way to SDL.
extern "C" void SDL_GL_SwapWindow(SDL_Window* window) {
  using Swap = void (*)(SDL_Window*);
  static const Swap next = reinterpret_cast<Swap>(dlsym(RTLD_NEXT, "SDL_GL_SwapWindow"));
  swaps += 1;
  next(window);
}

namespace {

// Paints the bound face with its camera forward mapped to 0..1, and records what it was given.
class FacePainter : public Node {
 public:
  void renderScene(float localTime, float showTime, bool capture) override {
    const float* slot = engine().parameters.current.items;
    if (paints) {
      glClearColor(0.5f + 0.5f * slot[21], 0.5f + 0.5f * slot[22], 0.5f + 0.5f * slot[23], 1);
      glClear(GL_COLOR_BUFFER_BIT);
    }
    calls.push_back({localTime, showTime, capture, renderWidth, renderHeight, slot[27], seenCube()});
    if (log) log->push_back(showTime);
    if (quitAtCall && static_cast<int>(calls.size()) == quitAtCall) platformPostQuitMessage(0);
    // As a scene does: its last pass leaves the unit of its last input active.
    gl.glActiveTexture(GL_TEXTURE6);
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
  std::vector<float>* log = nullptr;  // the show time of every call, shared between painters
  int quitAtCall = 0;                 // posts a quit during this call (1 = the first); 0: never
  bool paints = true;                 // false: draws nothing, as a scene without a program

 private:
  GLuint seenCube() const { return watched ? watched->cubeTextures[0] : 0; }
};

// Every texel of one level of a cube face.
std::vector<std::array<float, 4>> faceTexels(GLuint cube, int face, int level, int size) {
  std::vector<std::array<float, 4>> texels(static_cast<size_t>(size * size));
  glBindTexture(GL_TEXTURE_CUBE_MAP, cube);
  glGetTexImage(GL_TEXTURE_CUBE_MAP_POSITIVE_X + face, level, GL_RGBA, GL_FLOAT, texels.data());
  glBindTexture(GL_TEXTURE_CUBE_MAP, 0);
  return texels;
}

std::array<float, 4> faceTexel(GLuint cube, int face, int level, int size) {
  return faceTexels(cube, face, level, size)[static_cast<size_t>(size / 2 * size + size / 2)];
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

  void TearDown() override {
    // The engine keeps its probes for good; a test's go with it.
    for (int i = 0; i < probeCount(); ++i) delete probe(i);
    resetEngine();
  }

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

TEST_F(ProbeBuildTest, ANodeThatDrawsNothingCapturesOpaqueBlackFaces) {
  EnvironmentProbe probe;
  probe.time = 228;
  allocateProbe(probe);
  // Memory of a bright cube just let go, which a new texture of the same size may be given.
  GLuint bright = 0;
  glGenTextures(1, &bright);
  glBindTexture(GL_TEXTURE_CUBE_MAP, bright);
  const std::vector<float> grey(512 * 512 * 4, 0.75f);
  for (int face = 0; face < 6; ++face)
    glTexImage2D(GL_TEXTURE_CUBE_MAP_POSITIVE_X + face, 0, GL_RGBA16F, 512, 512, 0, GL_RGBA, GL_FLOAT,
                 grey.data());
  glBindTexture(GL_TEXTURE_CUBE_MAP, 0);
  glDeleteTextures(1, &bright);
  glFinish();

  painter->paints = false;
  captureProbe(probe);
  ASSERT_EQ(painter->calls.size(), 6u);
  const std::array<float, 4> black = {0, 0, 0, 1};
  for (int face = 0; face < 6; ++face) {
    std::vector<std::array<float, 4>> texels = faceTexels(probe.cubeTextures[0], face, 0, 512);
    size_t others = static_cast<size_t>(std::count_if(
        texels.begin(), texels.end(), [&](const std::array<float, 4>& t) { return t != black; }));
    EXPECT_EQ(others, 0u) << "face " << face << ": texels other than opaque black, the first " << texels[0][0]
                          << " " << texels[0][1] << " " << texels[0][2] << " " << texels[0][3];
    EXPECT_EQ(faceTexel(probe.cubeTextures[0], face, 9, 1), black) << "face " << face;
  }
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

// Every texel of level 0 of every face of cubes first to 10 of the probe.
std::vector<std::array<float, 4>> probeTexels(const EnvironmentProbe& probe, int first = 0) {
  std::vector<std::array<float, 4>> texels;
  for (int cube = first; cube < probeCubeCount; ++cube) {
    const uint32_t at = static_cast<uint32_t>(cube);
    for (int face = 0; face < 6; ++face) {
      auto t = faceTexels(probe.cubeTextures[at], face, 0, probe.faceSizes[at]);
      texels.insert(texels.end(), t.begin(), t.end());
    }
  }
  return texels;
}

// A pass draws its faces side by side in one atlas; each must come out as the face drawn alone
// into its own cube, where the filter's directions and random sequence start at the corner.
TEST_F(ProbeBuildTest, AFilterPassThroughTheAtlasEqualsEveryFaceFilteredIntoItsOwnCube) {
  EnvironmentProbe probe, alone;
  probe.time = 210;
  captureProbe(probe);
  allocateProbe(alone);
  for (bool refine : {false, true}) {
    SCOPED_TRACE(refine ? "refining" : "filtering");
    for (int cube = 1; cube < probeCubeCount; ++cube) {
      const GLuint source = refine ? probe.cubeTextures[static_cast<uint32_t>(cube)] : probe.cubeTextures[0];
      for (int face = 0; face < 6; ++face) prefilterFace(alone, cube, face, source, 0.004f, refine);
    }
    glViewport(1, 2, 30, 40);
    prefilterProbe(probe, 0.004f, refine);
    GLint viewport[4] = {};
    glGetIntegerv(GL_VIEWPORT, viewport);
    EXPECT_EQ(std::vector<GLint>(viewport, viewport + 4), (std::vector<GLint>{1, 2, 30, 40}))
        << "the caller's";
    const std::vector<std::array<float, 4>> atlas = probeTexels(probe, 1), faces = probeTexels(alone, 1);
    ASSERT_EQ(atlas.size(), faces.size());
    int differ = 0, unlikeTheFirst = 0;
    for (size_t i = 0; i < atlas.size(); ++i) {
      differ += atlas[i] != faces[i];
      unlikeTheFirst += faces[i] != faces[0];
    }
    EXPECT_EQ(differ, 0) << "of " << atlas.size() << " texels";
    // The faces see six colours and the samples scatter: a misplaced face could not match.
    EXPECT_GT(unlikeTheFirst, int(atlas.size()) / 2);
  }
  for (GLuint cube : alone.cubeTextures) glDeleteTextures(1, &cube);
}

// Loading-screen state for a build in the middle of start-up: a picture is up, more will follow.
class ProbeBuildLoadingTest : public ProbeBuildTest {
 protected:
  void SetUp() override {
    ProbeBuildTest::SetUp();
    saved = {loadStep, loadingTotal, loadingRedrawMilliseconds, firstLoadingFrame};
    firstLoadingFrame = false;
    loadingTotal = 68;
    loadStep = 0;
    loadingFrame();
  }
  void TearDown() override {
    loadStep = saved.step;
    loadingTotal = saved.total;
    loadingRedrawMilliseconds = saved.redraw;
    firstLoadingFrame = saved.first;
    ProbeBuildTest::TearDown();
  }

  struct {
    uint32_t step, total, redraw;
    bool first;
  } saved = {};
};

TEST_F(ProbeBuildLoadingTest, ProbesAreBuiltInTableOrderEachFollowedByOneCountedFrame) {
  // Probe 0 (beat 275) lies in a second painter's clip, probe 1 (beat 228) in the first's.
  FacePainter* later = new FacePainter;
  later->clip.start = 260;
  later->clip.end = 300;
  engine().nodes.push(later);
  engine().clips.push(&later->clip);
  std::vector<float> order;
  painter->log = later->log = &order;
  createProbesFromTable();
  for (int i = 0; i < probeCount(); ++i) allocateProbe(*probe(i));
  loadingRedrawMilliseconds = 3600 * 1000;  // no redraw between faces here
  probeSampleShare = 0.001f;                // few samples: the filter's cost is the benchmark's
  const int swapsBefore = swaps;
  buildAllProbes();
  probeSampleShare = probeSampleFraction;

  // Two captures of six faces each, probe 0 first.
  ASSERT_EQ(order.size(), 24u);
  for (size_t i = 0; i < order.size(); ++i) EXPECT_EQ(order[i], i < 12 ? 275.0f : 228.0f) << "call " << i;
  EXPECT_EQ(loadStep, 1u + probeTableCount);
  EXPECT_EQ(swaps - swapsBefore, int(probeTableCount));
  EXPECT_EQ(renderWidth, 1280);
  EXPECT_EQ(renderHeight, 720);
}

TEST_F(ProbeBuildLoadingTest, TheBarIsPresentedAgainAfterEveryFaceWithoutCountingAFrame) {
  EnvironmentProbe probe;
  probe.time = 228;
  allocateProbe(probe);
  loadingRedrawMilliseconds = 0;
  int swapsBefore = swaps;
  captureProbe(probe);
  EXPECT_EQ(swaps - swapsBefore, 6) << "one after each captured face";
  swapsBefore = swaps;
  prefilterProbe(probe, 0.001f, false);
  EXPECT_EQ(swaps - swapsBefore, 60) << "one after each filtered face of the ten cubes";
  EXPECT_EQ(loadStep, 1u);
  EXPECT_EQ(renderWidth, 1280);
}

TEST_F(ProbeBuildLoadingTest, AProbeInNoNodeIsOnlyItsCountedFrameAndStaysBlack) {
  EnvironmentProbe* lost = new EnvironmentProbe;
  lost->time = 100;
  addProbe(lost);
  allocateProbe(*lost);
  loadingRedrawMilliseconds = 0;
  const int swapsBefore = swaps;
  buildAllProbes();
  EXPECT_TRUE(painter->calls.empty());
  EXPECT_EQ(swaps - swapsBefore, 1);
  EXPECT_EQ(loadStep, 2u);
  for (int cube = 0; cube < probeCubeCount; ++cube) {
    const uint32_t at = static_cast<uint32_t>(cube);
    EXPECT_EQ(faceTexel(lost->cubeTextures[at], 4, 0, lost->faceSizes[at]),
              (std::array<float, 4>{0, 0, 0, 1}))
        << "cube " << cube;
  }
}

TEST_F(ProbeBuildLoadingTest, TheRedrawsBetweenFacesWaitForTheirInterval) {
  painter->clip.start = 200;
  EnvironmentProbe probe;
  probe.time = 228;
  allocateProbe(probe);
  // Far longer than a capture takes: no face is followed by a redraw.
  loadingRedrawMilliseconds = 3600 * 1000;
  const int swapsBefore = swaps;
  captureProbe(probe);
  EXPECT_EQ(painter->calls.size(), 6u);
  EXPECT_EQ(swaps, swapsBefore);
}

// Whether the bar is redrawn after a face depends on how long the face took, so on the
// machine's load; the probe must not.
TEST_F(ProbeBuildLoadingTest, TheProbeIsTheSameWhetherTheBarIsRedrawnAfterEveryFaceOrNever) {
  probeSampleShare = 0.001f;  // few samples: the filter's cost is the benchmark's
  std::vector<std::vector<std::array<float, 4>>> builds;
  for (uint32_t interval : {0u, 3600u * 1000, 3600u * 1000}) {
    loadingRedrawMilliseconds = interval;
    EnvironmentProbe probe;
    probe.time = 228;
    buildProbe(probe);
    builds.push_back(probeTexels(probe));
    // Every face of every filtered cube holds the painted faces, none is black, even the first
    // one filtered after a capture, which leaves another unit active than the filter's.
    for (int cube = 1; cube < probeCubeCount; ++cube) {
      const uint32_t at = static_cast<uint32_t>(cube);
      for (int face = 0; face < 6; ++face) {
        std::array<float, 4> centre = faceTexel(probe.cubeTextures[at], face, 0, probe.faceSizes[at]);
        EXPECT_GT(centre[0] + centre[1] + centre[2], 0.5f) << "cube " << cube << " face " << face;
      }
    }
    for (GLuint cube : probe.cubeTextures) glDeleteTextures(1, &cube);
  }
  probeSampleShare = probeSampleFraction;
  ASSERT_EQ(builds[0].size(), builds[1].size());
  int redrawnDiffers = 0, againDiffers = 0;
  for (size_t i = 0; i < builds[0].size(); ++i) {
    redrawnDiffers += builds[0][i] != builds[1][i];
    againDiffers += builds[1][i] != builds[2][i];
  }
  EXPECT_EQ(redrawnDiffers, 0) << "texels that differ between a build redrawn after every face and one never";
  EXPECT_EQ(againDiffers, 0) << "texels that differ between two builds";
}

TEST_F(ProbeBuildTest, OnTheSoftwareRendererABuildTakesASixteenthOfTheSamplesAndOneLineSaysSo) {
  probeSampleShare = 1;
  testing::internal::CaptureStderr();
  chooseProbeSampleShare();
  const std::string said = testing::internal::GetCapturedStderr();
  EXPECT_EQ(probeSampleShare, probeSampleFraction);
  const std::string renderer = reinterpret_cast<const char*>(glGetString(GL_RENDERER));
  EXPECT_EQ(said,
            "show: " + renderer +
                " is a software renderer: the environment probes are filtered with a sixteenth of their "
                "samples\n");
}

class ProbeBuildDeathTest : public ProbeBuildLoadingTest {
 protected:
  void SetUp() override {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    ProbeBuildLoadingTest::SetUp();
  }
};

TEST_F(ProbeBuildDeathTest, EscapeDuringACaptureEndsTheProcessWithCodeZeroBeforeTheBuildEnds) {
  EXPECT_EXIT(
      {
        createProbesFromTable();
        painter->quitAtCall = 3;
        loadingRedrawMilliseconds = 0;
        buildAllProbes();
        std::exit(3);  // not reached: the redraw after the third face takes the quit
      },
      ::testing::ExitedWithCode(0), "");
}

}  // namespace
