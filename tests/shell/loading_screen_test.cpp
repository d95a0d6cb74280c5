// loading_screen_test.cpp — the progress picture (bar, brightness curve, message line), the
// frame count and the frames loadingFrame presents.
#include "shell/loading_screen.h"

#include <GL/gl.h>
#include <dlfcn.h>
#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <cstdlib>
#include <initializer_list>
#include <map>
#include <string>
#include <thread>
#include <vector>

#include "platform/platform.h"
#include "shell/gl_functions.h"
#include "shell/outline_font.h"
#include "shell/show_globals.h"
#include "tests/support/gl_test_context.h"

struct SDL_Window;

namespace {

constexpr int width = 1280, height = 720;
constexpr int barY = 356;  // the bar's centre line, y down

// While a test records: for every frame presented, whether it was black all over.
std::vector<bool>* presentedFrames = nullptr;
// While a test records: every frame presented, as read from the window's back buffer.
std::vector<std::vector<TestPixel>>* presentedPictures = nullptr;

bool backBufferIsBlack() {
  for (const TestPixel& p : readPixels(0, 0, width, height))
    if (p.r != 0 || p.g != 0 || p.b != 0) return false;
  return true;
}

}  // namespace

// Every buffer swap of this executable passes through here on its way to SDL, so that a test
// sees each frame the loading screen presents.
extern "C" void SDL_GL_SwapWindow(SDL_Window* window) {
  using Swap = void (*)(SDL_Window*);
  static const Swap next = reinterpret_cast<Swap>(dlsym(RTLD_NEXT, "SDL_GL_SwapWindow"));
  if (presentedFrames) presentedFrames->push_back(backBufferIsBlack());
  if (presentedPictures) presentedPictures->push_back(readPixels(0, 0, width, height));
  next(window);
}

namespace {

class LoadingScreenTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    createTestGlContext(width, height);
    if (loadingFillFont.listBase == 0) createFonts();
  }
  void SetUp() override {
    renderWidth = 1280;
    renderHeight = 720;
    windowHeight = 720;
  }

  // The picture drawProgress leaves in the back buffer, rows top to bottom.
  std::vector<TestPixel> picture(uint32_t step, uint32_t total) {
    drawProgress(step, total);
    std::vector<TestPixel> bottomUp = readPixels(0, 0, width, height);
    std::vector<TestPixel> topDown(bottomUp.size());
    for (int y = 0; y < height; ++y)
      for (int x = 0; x < width; ++x) topDown[y * width + x] = bottomUp[(height - 1 - y) * width + x];
    return topDown;
  }
  // The picture with the given fonts pointing at display lists that draw nothing.
  std::vector<TestPixel> without(std::initializer_list<OutlineFont*> fonts, uint32_t step, uint32_t total) {
    GLuint empty = glGenLists(256);
    std::vector<GLuint> saved;
    for (OutlineFont* font : fonts) {
      saved.push_back(font->listBase);
      font->listBase = empty;
    }
    std::vector<TestPixel> p = picture(step, total);
    size_t i = 0;
    for (OutlineFont* font : fonts) font->listBase = saved[i++];
    glDeleteLists(empty, 256);
    return p;
  }
  // The bar alone.
  std::vector<TestPixel> barOnly(uint32_t step, uint32_t total) {
    return without({&loadingFillFont, &loadingOutlineFont}, step, total);
  }
  static const TestPixel& at(const std::vector<TestPixel>& p, int x, int y) { return p[y * width + x]; }
  static int expectedBrightness(int segment) {
    float h = static_cast<float>(segment) / 115;
    return static_cast<int>(std::lround(255 * (0.25 * std::sin(3.1459 * h) + 0.75)));
  }
};

TEST(LoadingTotal, CountsEveryLoadStepOfTheBuiltInData) {
  // 1 text layer + the first frame and 40 programs + 2 probes + 12 nodes set up and warmed.
  EXPECT_EQ(computeLoadingTotal(), 68u);
  EXPECT_EQ(loadingTotal, 68u);
}

TEST_F(LoadingScreenTest, FirstStepLightsSegmentZeroOnly) {
  std::vector<TestPixel> p = picture(0, 68);
  // Segment 0 spans x 244-258, and segment 1 (black) covers its right half from 251.
  for (int x = 244; x < 251; ++x) EXPECT_EQ(at(p, x, barY).r, expectedBrightness(0)) << x;
  for (int x = 251; x < 1057; ++x)
    EXPECT_LE(at(p, x, barY).r, 3) << x << ": only the almost-black message may show here";
  for (int y = 349; y < 363; ++y) EXPECT_EQ(at(p, 246, y).r, expectedBrightness(0)) << y;
  EXPECT_EQ(at(p, 246, 348).r, 0) << "the bar is 14 units high";
  EXPECT_EQ(at(p, 246, 363).r, 0);
  EXPECT_EQ(at(p, 243, barY).r, 0) << "the bar starts at 244";
}

TEST_F(LoadingScreenTest, LastStepLeavesTheFinalSegmentBlack) {
  std::vector<TestPixel> p = barOnly(67, 68);
  // Segment 113 shows from 1035 to 1042; segment 114 (black) spans 1042-1056.
  for (int x = 1035; x < 1042; ++x) EXPECT_EQ(at(p, x, barY).r, expectedBrightness(113)) << x;
  for (int x = 1042; x < 1060; ++x) EXPECT_EQ(at(p, x, barY).r, 0) << x;
  for (int x = 244; x < 1035; ++x) EXPECT_GT(at(p, x, barY).r, 150) << x;
}

TEST_F(LoadingScreenTest, BarBrightnessFollowsTheSineCurve) {
  std::vector<TestPixel> p = barOnly(68, 68);
  // Each segment shows between its left edge and the next one's: x 244 + 7i to 251 + 7i.
  for (int i = 0; i < 115; ++i) {
    int x = 247 + 7 * i;
    const TestPixel& pixel = at(p, x, barY);
    EXPECT_NEAR(pixel.r, expectedBrightness(i), 1) << "segment " << i;
    EXPECT_EQ(pixel.r, pixel.g);
    EXPECT_EQ(pixel.r, pixel.b);
  }
  EXPECT_GT(expectedBrightness(57), expectedBrightness(0) + 60) << "brighter in the middle";
  for (int x = 1057; x < width; ++x) EXPECT_EQ(at(p, x, barY).r, 0) << "the bar ends at 1056";
}

TEST_F(LoadingScreenTest, MessageGlyphsLieAlongTheirLine) {
  std::vector<TestPixel> p = picture(0, 68);
  // Almost black (0.01) on black: the glyphs are the pixels of 1 to 4 outside the bar's segment 0.
  int firstInk = width, lastInk = -1, inkRows[height] = {};
  std::vector<int> inkColumns(width);
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) {
      if (x >= 244 && x < 251 && y >= 349 && y < 363) continue;
      int v = at(p, x, y).r;
      if (v == 0) continue;
      EXPECT_LE(v, 4) << x << ", " << y;
      inkRows[y] += 1;
      inkColumns[x] += 1;
      if (x < firstInk) firstInk = x;
      if (x > lastInk) lastInk = x;
    }
  // Capitals 19 units high on the baseline y = 362, beginning at x = 410.
  for (int y = 0; y < 340; ++y) EXPECT_EQ(inkRows[y], 0) << y;
  for (int y = 368; y < height; ++y) EXPECT_EQ(inkRows[y], 0) << y;
  for (int y = 350; y < 362; ++y) EXPECT_GT(inkRows[y], 50) << y;
  EXPECT_NEAR(firstInk, 410, 4);
  float advance = 0;
  for (const char* c = "DELUXE & PREMIUM LOADER DECRUNCHES WHILE CHEWING ON A LEEK..."; *c; ++c)
    advance += loadingFillFont.glyphMetrics[static_cast<unsigned char>(*c)].cellIncX;
  EXPECT_NEAR(lastInk, 410 + 19 * advance, 12) << "the text runs its advances from x = 410";
  // Every stretch of 40 units of the line holds glyphs, except where the spaces fall.
  int emptyStretches = 0;
  for (int x0 = 410; x0 + 40 < lastInk; x0 += 40) {
    int ink = 0;
    for (int x = x0; x < x0 + 40; ++x) ink += inkColumns[x];
    if (ink == 0) emptyStretches += 1;
  }
  EXPECT_EQ(emptyStretches, 0);
}

TEST_F(LoadingScreenTest, TheMessageCutsIntoTheLitBar) {
  std::vector<TestPixel> p = picture(68, 68);
  // Over the full bar the almost-black glyphs darken the pixels they cover.
  int dark = 0;
  for (int x = 420; x < 1040; ++x)
    for (int y = 352; y < 362; ++y)
      if (at(p, x, y).r < 10) dark += 1;
  EXPECT_GT(dark, 1000);
}

TEST_F(LoadingScreenTest, AntialiasedOutlinesRimTheFilledGlyphs) {
  std::vector<TestPixel> full = picture(68, 68);
  std::vector<TestPixel> fillOnly = without({&loadingOutlineFont}, 68, 68);
  std::vector<TestPixel> outlineOnly = without({&loadingFillFont}, 68, 68);
  // Over the lit bar: the outlines darken a rim of pixels the fill leaves bright, and the fill
  // then covers the inside of the outlines.
  int rim = 0, lighter = 0, filledInside = 0;
  for (int y = 349; y < 363; ++y)
    for (int x = 410; x < 1056; ++x) {
      int i = y * width + x;
      if (full[i].r + 20 < fillOnly[i].r) rim += 1;
      if (full[i].r > fillOnly[i].r + 1) lighter += 1;
      if (full[i].r + 20 < outlineOnly[i].r) filledInside += 1;
    }
  EXPECT_GT(rim, 1000);
  EXPECT_EQ(lighter, 0);
  EXPECT_GT(filledInside, 1500);
}

TEST_F(LoadingScreenTest, PictureIsLetterboxedInTheWindow) {
  // The render size of a probe capture: the picture is drawn in a centred 512-high strip.
  renderWidth = 512;
  renderHeight = 512;
  drawProgress(68, 68);
  GLint viewport[4];
  glGetIntegerv(GL_VIEWPORT, viewport);
  EXPECT_EQ(viewport[0], 0);
  EXPECT_EQ(viewport[1], (720 - 512) / 2);
  EXPECT_EQ(viewport[2], 512);
  EXPECT_EQ(viewport[3], 512);
  // 1280 units across 512 pixels; the bar's centre (y 356 of 1280) lands 142 pixels down.
  int row = 104 + 512 - 1 - static_cast<int>(356 * 512 / 1280.0);
  EXPECT_GT(readPixel(120, row).r, 150) << "x 300 of 1280, left of the message";
  EXPECT_EQ(readPixel(300, 100).r, 0) << "below the strip";
}

TEST_F(LoadingScreenTest, LeavesTheFixedFunctionStateItDocuments) {
  drawProgress(3, 68);
  GLint program = -1, depth = 0, source = 0, destination = 0;
  glGetIntegerv(GL_CURRENT_PROGRAM, &program);
  EXPECT_EQ(program, 0);
  EXPECT_TRUE(glIsEnabled(GL_LINE_SMOOTH));
  EXPECT_FALSE(glIsEnabled(GL_BLEND));
  EXPECT_FALSE(glIsEnabled(GL_TEXTURE_2D));
  glGetIntegerv(GL_MODELVIEW_STACK_DEPTH, &depth);
  EXPECT_EQ(depth, 1);
  glGetIntegerv(GL_BLEND_SRC, &source);
  glGetIntegerv(GL_BLEND_DST, &destination);
  EXPECT_EQ(source, GL_SRC_ALPHA);
  EXPECT_EQ(destination, GL_ONE_MINUS_SRC_ALPHA);
}

double secondsOf(void (*call)()) {
  auto start = std::chrono::steady_clock::now();
  call();
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

TEST_F(LoadingScreenTest, FramesCountUpAndPauseOnlyOnTheExactTotal) {
  uint32_t savedTotal = loadingTotal;
  firstLoadingFrame = true;
  loadStep = 0;
  loadingTotal = 3;
  // The first call presents the black frame and returns: the steps go on behind it.
  EXPECT_LT(secondsOf(loadingFrame), 0.9);
  EXPECT_FALSE(firstLoadingFrame);
  EXPECT_EQ(loadStep, 1u);
  platformSleep(1100);
  EXPECT_LT(secondsOf(loadingFrame), 0.9);
  EXPECT_EQ(loadStep, 2u);
  // The last counted frame holds its picture for a second, then presents eight black frames.
  EXPECT_GE(secondsOf(loadingFrame), 1.0);
  EXPECT_EQ(loadStep, 3u);
  // Frames beyond the count do not pause again.
  EXPECT_LT(secondsOf(loadingFrame), 0.9);
  EXPECT_EQ(loadStep, 4u);
  loadingTotal = savedTotal;
}

TEST_F(LoadingScreenTest, PresentsABlackFirstFrameAndEightBlackFramesAfterTheLastCountedPicture) {
  uint32_t savedTotal = loadingTotal;
  std::vector<bool> presented;
  presentedFrames = &presented;
  firstLoadingFrame = true;
  loadStep = 0;
  loadingTotal = 2;
  const auto start = std::chrono::steady_clock::now();
  loadingFrame();
  EXPECT_EQ(presented, (std::vector<bool>{true})) << "one black frame, the bar of step 0 held behind it";
  presented.clear();
  // Start-up ending inside the black second: the second still passes before the pictures, and
  // the last one holds for a second of its own.
  loadingFrame();
  EXPECT_GE(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count(), 2.0);
  EXPECT_EQ(presented, (std::vector<bool>{false, false, true, true, true, true, true, true, true, true}))
      << "the bars of steps 0 and 1, then eight black frames";
  presented.clear();
  loadingFrame();
  EXPECT_EQ(presented, (std::vector<bool>{false})) << "a frame beyond the count presents its picture only";
  presentedFrames = nullptr;
  loadingTotal = savedTotal;
}

// Start-up from its first frame, 68 steps in all, with every presented picture recorded.
class LoadingBlackSecondTest : public LoadingScreenTest {
 protected:
  void SetUp() override {
    LoadingScreenTest::SetUp();
    saved = {loadingTotal, loadingRedrawMilliseconds};
    loadingTotal = 68;
    // The picture each step should show, as the window's back buffer holds it.
    for (uint32_t step = 0; step < 4; ++step) {
      drawProgress(step, loadingTotal);
      expected.push_back(readPixels(0, 0, width, height));
    }
    firstLoadingFrame = true;
    loadStep = 0;
    presentedPictures = &pictures;
    start = std::chrono::steady_clock::now();
    loadingFrame();
  }
  void TearDown() override {
    presentedPictures = nullptr;
    loadingTotal = saved.total;
    loadingRedrawMilliseconds = saved.redraw;
  }
  // Sleeps until the black second that SetUp began is over.
  void waitForTheBlackSecond() { std::this_thread::sleep_until(start + std::chrono::milliseconds(1050)); }

  std::vector<std::vector<TestPixel>> pictures, expected;
  std::chrono::steady_clock::time_point start;
  struct {
    uint32_t total, redraw;
  } saved = {};
};

TEST_F(LoadingBlackSecondTest, TheStepsGoOnBehindItAndTheirPicturesFollowItInOrder) {
  loadingRedrawMilliseconds = 0;
  loadingFrame();
  loadingFrame();
  loadingKeepAlive();
  ASSERT_LT(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(900))
      << "the machine is too slow";
  EXPECT_EQ(pictures.size(), 1u) << "the black frame only, while the second lasts";
  EXPECT_EQ(loadStep, 3u);
  waitForTheBlackSecond();
  loadingFrame();
  ASSERT_EQ(pictures.size(), 5u) << "the black frame, then the pictures of steps 0 to 3";
  for (size_t step = 0; step < 4; ++step)
    EXPECT_TRUE(pictures[step + 1] == expected[step]) << "step " << step;
  EXPECT_EQ(loadStep, 4u);
  // From here a redraw shows the last picture again, as it always does.
  loadingKeepAlive();
  ASSERT_EQ(pictures.size(), 6u);
  EXPECT_TRUE(pictures[5] == expected[3]);
}

TEST_F(LoadingBlackSecondTest, ALongStepPresentsTheHeldPicturesAtItsFirstRedrawAfterIt) {
  loadingFrame();
  // As in a probe capture: another render size and a framebuffer of the capture bound.
  renderWidth = renderHeight = 512;
  GLuint framebuffer = 0;
  gl.glGenFramebuffers(1, &framebuffer);
  gl.glBindFramebuffer(GL_FRAMEBUFFER, framebuffer);
  // However long the interval between redraws, the owed pictures do not wait for it.
  loadingRedrawMilliseconds = 3600 * 1000;
  waitForTheBlackSecond();
  loadingKeepAlive();
  ASSERT_EQ(pictures.size(), 3u) << "the black frame, then the pictures of steps 0 and 1";
  EXPECT_TRUE(pictures[1] == expected[0]);
  EXPECT_TRUE(pictures[2] == expected[1]) << "at the render size the step was counted at";
  EXPECT_EQ(loadStep, 2u);
  GLint bound = 0;
  glGetIntegerv(GL_FRAMEBUFFER_BINDING, &bound);
  EXPECT_EQ(bound, GLint(framebuffer));
  loadingKeepAlive();
  EXPECT_EQ(pictures.size(), 3u) << "then the redraws wait for their interval again";
  gl.glBindFramebuffer(GL_FRAMEBUFFER, 0);
  gl.glDeleteFramebuffers(1, &framebuffer);
}

// The loading screen part-way through start-up: step 5 of 68 is up.
class LoadingKeepAliveTest : public LoadingScreenTest {
 protected:
  void SetUp() override {
    LoadingScreenTest::SetUp();
    saved = {loadingTotal, loadingRedrawMilliseconds};
    firstLoadingFrame = false;
    loadingTotal = 68;
    loadStep = 5;
    presentedPictures = &pictures;
    loadingFrame();
  }
  void TearDown() override {
    presentedPictures = nullptr;
    loadingTotal = saved.total;
    loadingRedrawMilliseconds = saved.redraw;
  }

  std::vector<std::vector<TestPixel>> pictures;
  struct {
    uint32_t total, redraw;
  } saved = {};
};

TEST_F(LoadingKeepAliveTest, PresentsTheLastPictureAgainWithoutCountingAndKeepsTheTargetAndViewport) {
  ASSERT_EQ(pictures.size(), 1u);
  // As in a probe capture: a 512 x 512 render size and a framebuffer of the capture bound.
  renderWidth = renderHeight = 512;
  GLuint framebuffer = 0;
  gl.glGenFramebuffers(1, &framebuffer);
  gl.glBindFramebuffer(GL_FRAMEBUFFER, framebuffer);
  glViewport(0, 0, 32, 32);
  loadingRedrawMilliseconds = 0;
  loadingKeepAlive();
  loadingKeepAlive();
  ASSERT_EQ(pictures.size(), 3u);
  EXPECT_TRUE(pictures[1] == pictures[0]) << "the picture of step 5 at the full render size";
  EXPECT_TRUE(pictures[2] == pictures[0]);
  EXPECT_EQ(loadStep, 6u);
  GLint bound = 0, viewport[4] = {};
  glGetIntegerv(GL_FRAMEBUFFER_BINDING, &bound);
  glGetIntegerv(GL_VIEWPORT, viewport);
  EXPECT_EQ(bound, GLint(framebuffer));
  EXPECT_EQ(viewport[2], 32);
  EXPECT_EQ(viewport[3], 32);
  gl.glBindFramebuffer(GL_FRAMEBUFFER, 0);
  gl.glDeleteFramebuffers(1, &framebuffer);
  // The next counted frame moves on as if nothing had been presented between.
  renderWidth = 1280;
  renderHeight = 720;
  loadingFrame();
  EXPECT_EQ(loadStep, 7u);
  EXPECT_FALSE(pictures.back() == pictures[0]);
}

// The GL state a pass may have set when the redraw falls between two passes, by name.
std::map<std::string, std::vector<double>> drawState() {
  std::map<std::string, std::vector<double>> state;
  auto integers = [&](const char* name, GLenum e, int n) {
    std::vector<GLint> v(static_cast<size_t>(n));
    glGetIntegerv(e, v.data());
    state[name].assign(v.begin(), v.end());
  };
  auto floats = [&](const char* name, GLenum e, int n) {
    std::vector<GLfloat> v(static_cast<size_t>(n));
    glGetFloatv(e, v.data());
    state[name].assign(v.begin(), v.end());
  };
  integers("program", GL_CURRENT_PROGRAM, 1);
  integers("draw framebuffer", GL_DRAW_FRAMEBUFFER_BINDING, 1);
  integers("read framebuffer", GL_READ_FRAMEBUFFER_BINDING, 1);
  integers("draw buffer 1", GL_DRAW_BUFFER1, 1);
  integers("vertex array", GL_VERTEX_ARRAY_BINDING, 1);
  integers("viewport", GL_VIEWPORT, 4);
  integers("active unit", GL_ACTIVE_TEXTURE, 1);
  integers("matrix mode", GL_MATRIX_MODE, 1);
  integers("blend source", GL_BLEND_SRC_RGB, 1);
  integers("blend destination", GL_BLEND_DST_RGB, 1);
  integers("depth function", GL_DEPTH_FUNC, 1);
  integers("scissor box", GL_SCISSOR_BOX, 4);
  floats("clear colour", GL_COLOR_CLEAR_VALUE, 4);
  floats("current colour", GL_CURRENT_COLOR, 4);
  floats("line width", GL_LINE_WIDTH, 1);
  floats("projection", GL_PROJECTION_MATRIX, 16);
  floats("modelview", GL_MODELVIEW_MATRIX, 16);
  for (GLenum e : {GL_BLEND, GL_DEPTH_TEST, GL_SCISSOR_TEST, GL_LINE_SMOOTH, GL_CULL_FACE})
    state["enabled " + std::to_string(e)] = {static_cast<double>(glIsEnabled(e))};
  GLint active = 0;
  glGetIntegerv(GL_ACTIVE_TEXTURE, &active);
  for (GLenum unit : {GL_TEXTURE0, GL_TEXTURE5}) {
    gl.glActiveTexture(unit);
    const std::string name = "unit " + std::to_string(unit - GL_TEXTURE0);
    integers((name + " 2D").c_str(), GL_TEXTURE_BINDING_2D, 1);
    integers((name + " cube").c_str(), GL_TEXTURE_BINDING_CUBE_MAP, 1);
    state[name + " 2D enabled"] = {static_cast<double>(glIsEnabled(GL_TEXTURE_2D))};
  }
  gl.glActiveTexture(static_cast<GLenum>(active));
  return state;
}

GLuint linkedProgram() {
  const char* vertex = "#version 430\nvoid main() { gl_Position = vec4(0.0); }\n";
  const char* fragment = "#version 430\nout vec4 c;\nvoid main() { c = vec4(1.0); }\n";
  GLuint program = gl.glCreateProgram();
  for (auto [stage, text] : {std::pair{GL_VERTEX_SHADER, vertex}, {GL_FRAGMENT_SHADER, fragment}}) {
    GLuint shader = gl.glCreateShader(stage);
    gl.glShaderSource(shader, 1, &text, nullptr);
    gl.glCompileShader(shader);
    gl.glAttachShader(program, shader);
    gl.glDeleteShader(shader);
  }
  gl.glLinkProgram(program);
  return program;
}

// A redraw may fall between any two passes of a frame; the next pass must find the GL as the one
// before left it.
TEST_F(LoadingKeepAliveTest, EveryStateTheRedrawChangesIsPutBack) {
  GLuint textures[3] = {}, framebuffers[2] = {}, vertexArray = 0;
  glGenTextures(3, textures);
  for (GLuint texture : {textures[0], textures[1]}) {
    glBindTexture(GL_TEXTURE_2D, texture);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, 4, 4, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
  }
  gl.glGenFramebuffers(2, framebuffers);
  for (int i = 0; i < 2; ++i) {
    gl.glBindFramebuffer(GL_FRAMEBUFFER, framebuffers[i]);
    gl.glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT1, GL_TEXTURE_2D, textures[i], 0);
  }
  const GLenum secondOnly[2] = {GL_NONE, GL_COLOR_ATTACHMENT1};
  gl.glDrawBuffers(2, secondOnly);
  gl.glBindFramebuffer(GL_READ_FRAMEBUFFER, framebuffers[0]);
  gl.glGenVertexArrays(1, &vertexArray);
  gl.glBindVertexArray(vertexArray);
  GLuint program = linkedProgram();
  gl.glUseProgram(program);
  glViewport(3, 4, 50, 60);
  gl.glActiveTexture(GL_TEXTURE0);
  glBindTexture(GL_TEXTURE_2D, textures[0]);
  glEnable(GL_TEXTURE_2D);
  gl.glActiveTexture(GL_TEXTURE5);
  glBindTexture(GL_TEXTURE_CUBE_MAP, textures[2]);
  glMatrixMode(GL_PROJECTION);
  glLoadIdentity();
  glOrtho(0, 7, 0, 9, -1, 1);
  glMatrixMode(GL_MODELVIEW);
  glLoadIdentity();
  glTranslatef(1, 2, 3);
  glMatrixMode(GL_TEXTURE);
  glEnable(GL_BLEND);
  glBlendFunc(GL_SRC_ALPHA, GL_ONE);
  glEnable(GL_DEPTH_TEST);
  glDepthFunc(GL_GREATER);
  glEnable(GL_SCISSOR_TEST);
  glScissor(1, 1, 2, 2);
  glEnable(GL_CULL_FACE);
  glDisable(GL_LINE_SMOOTH);
  glClearColor(0.25f, 0.5f, 0.75f, 1);
  glColor4f(0.1f, 0.2f, 0.3f, 0.4f);
  glLineWidth(3);
  const auto before = drawState();

  loadingRedrawMilliseconds = 0;
  loadingKeepAlive();
  ASSERT_EQ(pictures.size(), 2u);
  EXPECT_TRUE(pictures[1] == pictures[0]) << "the bar is drawn whatever tests the pass left on";
  EXPECT_EQ(drawState(), before);

  glMatrixMode(GL_MODELVIEW);
  glDisable(GL_BLEND);
  glDisable(GL_DEPTH_TEST);
  glDepthFunc(GL_LESS);
  glDisable(GL_SCISSOR_TEST);
  glDisable(GL_CULL_FACE);
  glDisable(GL_TEXTURE_2D);
  glLineWidth(1);
  glBindTexture(GL_TEXTURE_CUBE_MAP, 0);
  gl.glActiveTexture(GL_TEXTURE0);
  glBindTexture(GL_TEXTURE_2D, 0);
  gl.glUseProgram(0);
  gl.glDeleteProgram(program);
  gl.glBindVertexArray(0);
  gl.glBindFramebuffer(GL_FRAMEBUFFER, 0);
  gl.glDeleteFramebuffers(2, framebuffers);
  glDeleteTextures(3, textures);
}

TEST_F(LoadingKeepAliveTest, WaitsForItsIntervalSinceTheLastPicture) {
  loadingRedrawMilliseconds = 3600 * 1000;
  loadingKeepAlive();
  EXPECT_EQ(pictures.size(), 1u);
}

TEST_F(LoadingKeepAliveTest, ShowsNothingBeforeTheFirstPictureOrOnceTheBlackFramesAreUp) {
  loadingRedrawMilliseconds = 0;
  for (uint32_t step : {0u, 68u, 70u}) {
    loadStep = step;
    loadingKeepAlive();
    EXPECT_EQ(pictures.size(), 1u) << "at step " << step;
  }
}

class LoadingScreenDeathTest : public ::testing::Test {
 protected:
  void SetUp() override { GTEST_FLAG_SET(death_test_style, "threadsafe"); }
};

TEST_F(LoadingScreenDeathTest, QuitDuringLoadingEndsTheProcessWithCodeZero) {
  EXPECT_EXIT(
      {
        createTestGlContext(width, height);
        createFonts();
        firstLoadingFrame = false;
        platformPostQuitMessage(0);
        loadingFrame();
        std::exit(3);  // not reached: the quit ends the process inside the frame
      },
      ::testing::ExitedWithCode(0), "");
}

TEST_F(LoadingScreenDeathTest, QuitDuringALongStepEndsTheProcessAtTheNextRedrawWithCodeZero) {
  EXPECT_EXIT(
      {
        createTestGlContext(width, height);
        createFonts();
        firstLoadingFrame = false;
        loadingFrame();
        loadingRedrawMilliseconds = 0;
        platformPostQuitMessage(0);
        loadingKeepAlive();
        std::exit(3);  // not reached: the redraw's message pump takes the quit
      },
      ::testing::ExitedWithCode(0), "");
}

TEST_F(LoadingScreenDeathTest, QuitBehindTheBlackSecondEndsTheProcessAtTheNextRedrawWithCodeZero) {
  EXPECT_EXIT(
      {
        createTestGlContext(width, height);
        createFonts();
        firstLoadingFrame = true;
        loadStep = 0;
        loadingTotal = 68;
        loadingFrame();
        platformPostQuitMessage(0);
        loadingKeepAlive();
        std::exit(3);  // not reached: the black second's redraw still takes the quit
      },
      ::testing::ExitedWithCode(0), "");
}

}  // namespace
