// render_target_test.cpp — render targets on the test context: level viewports, nesting binds,
// formats, resizing, mip-level selection, attachments and the stop for an incomplete target.
#include "gpu/render_target.h"

#include <GL/glext.h>
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "shell/gl_functions.h"
#include "tests/gpu/gl_inspect/gl_call_log.h"
#include "tests/gpu/gl_inspect/gl_state.h"
#include "tests/support/gl_test_context.h"

namespace {

// Exercises the render target functions on a live GL context and judges them by the state and
// texels GL reports afterwards. A typical test creates a target, binds it, clears or selects a
// level, unbinds it and destroys it; unbind must give back the framebuffer and viewport that were
// current at the matching bind. GL state is shared by the whole context, so tests that change the
// active unit, masks or clear values put them back before they end. The stop tests check the exit
// code and message of a child process instead.
constexpr int windowSize = 64;

class RenderTargetTest : public testing::Test {
 protected:
  void SetUp() override { startAtWindow(windowSize); }
};

// The tolerance of 0.01 is wider than one 8-bit step (1/255, about 0.004), so the same check
// serves RGBA8 and RGBA16F targets. Alpha is not compared.
void expectColour(const std::array<float, 4>& texel, float r, float g, float b) {
  EXPECT_NEAR(texel[0], r, 0.01f);
  EXPECT_NEAR(texel[1], g, 0.01f);
  EXPECT_NEAR(texel[2], b, 0.01f);
}

// Creation specifies level 0 only, so a test that selects a higher level needs this first to give
// that level storage. It leaves the last colour texture bound on the active unit.
void allocateMipChains(const RenderTarget& target) {
  for (int i = 0; i < target.colourCount; ++i) {
    glBindTexture(GL_TEXTURE_2D, target.colourTextures[i]);
    gl.glGenerateMipmap(GL_TEXTURE_2D);
  }
}

// The expected viewport is each side shifted right by the level, but at least 1: level 3 of
// 1280x720 gives 160x90.
struct LevelCase {
  int level;
  int width, height;  // of the viewport
};

class LevelViewportTest : public RenderTargetTest, public testing::WithParamInterface<LevelCase> {};

// 720 / 32 truncates to 22; level 10 of 720 rows truncates to none, but the level GL keeps is
// one row high, and the viewport must cover it.
INSTANTIATE_TEST_SUITE_P(Levels, LevelViewportTest,
                         testing::Values(LevelCase{0, 1280, 720}, LevelCase{3, 160, 90}, LevelCase{5, 40, 22},
                                         LevelCase{10, 1, 1}));

TEST_P(LevelViewportTest, BindSizesTheViewportForTheSelectedLevel) {
  const LevelCase& c = GetParam();
  RenderTarget target;
  create(target, 1280, 720, 1, false, false);
  allocateMipChains(target);

  bind(target);
  // The last argument counts the levels of the chain: 1280 halves ten times to reach 1, so levels
  // 0 to 10 make 11.
  selectLevel(target, c.level, 11);
  EXPECT_EQ(currentViewport(), (Viewport{0, 0, c.width, c.height}));
  EXPECT_EQ(attachmentParameter(GL_COLOR_ATTACHMENT0, GL_FRAMEBUFFER_ATTACHMENT_TEXTURE_LEVEL), c.level);
  // The window's viewport must come back even though selectLevel changed the viewport after bind
  // had run.
  unbind(target);
  EXPECT_EQ(currentViewport(), (Viewport{0, 0, windowSize, windowSize}));

  // No level is selected this time. The target remembers its level across unbind, and bind must
  // size the viewport from it rather than from the full size.
  bind(target);
  EXPECT_EQ(currentViewport(), (Viewport{0, 0, c.width, c.height}));
  EXPECT_EQ(target.level, c.level);
  unbind(target);
  destroy(target);
}

// Drawing into level 3 while sampling level 2 of the same texture is how a mip chain is built pass
// by pass. Pinning base and max level to 2 keeps the sampled level apart from the one being
// written; sampling the written level would be a feedback loop with undefined results.
TEST_F(RenderTargetTest, SelectLevelSamplesTheLevelBelowAndLevelZeroRestoresTheWholeChain) {
  RenderTarget target;
  create(target, 256, 256, 2, true, false);
  allocateMipChains(target);

  bind(target);
  selectLevel(target, 3, 9);
  for (int i = 0; i < 2; ++i) {
    GLuint texture = target.colourTextures[i];
    EXPECT_EQ(textureParameter(texture, GL_TEXTURE_BASE_LEVEL), 2) << "texture " << i;
    EXPECT_EQ(textureParameter(texture, GL_TEXTURE_MAX_LEVEL), 2) << "texture " << i;
    EXPECT_EQ(attachmentParameter(GL_COLOR_ATTACHMENT0 + i, GL_FRAMEBUFFER_ATTACHMENT_TEXTURE_LEVEL), 3);
  }
  EXPECT_EQ(currentViewport(), (Viewport{0, 0, 32, 32}));

  // Level 0 has no level below it, so the sampling range opens to the full chain: 9 levels give a
  // max level of 8, and 256x256 becomes the viewport again.
  selectLevel(target, 0, 9);
  for (int i = 0; i < 2; ++i) {
    GLuint texture = target.colourTextures[i];
    // boundTexture2D is asked about the active unit, so the unit has to be switched before each
    // check.
    gl.glActiveTexture(GL_TEXTURE0 + i);
    EXPECT_EQ(boundTexture2D(), texture) << "unit " << i << " keeps its colour texture";
    EXPECT_EQ(textureParameter(texture, GL_TEXTURE_BASE_LEVEL), 0) << "texture " << i;
    EXPECT_EQ(textureParameter(texture, GL_TEXTURE_MAX_LEVEL), 8) << "texture " << i;
    EXPECT_EQ(textureParameter(texture, GL_TEXTURE_MIN_FILTER), GL_LINEAR_MIPMAP_LINEAR) << "texture " << i;
    EXPECT_EQ(attachmentParameter(GL_COLOR_ATTACHMENT0 + i, GL_FRAMEBUFFER_ATTACHMENT_TEXTURE_LEVEL), 0);
  }
  EXPECT_EQ(currentViewport(), (Viewport{0, 0, 256, 256}));
  unbind(target);
  // The loop above left unit 1 active; later tests expect unit 0.
  gl.glActiveTexture(GL_TEXTURE0);
  destroy(target);
}

// Unbinding runs in the reverse order of binding. Each unbind must return to what its own bind
// replaced, which for the inner target is the outer one and not framebuffer 0.
TEST_F(RenderTargetTest, NestedBindsReturnToTheOuterTargetAndThenToTheWindow) {
  RenderTarget outer, inner;
  create(outer, 16, 8, 1, false, false);
  create(inner, 4, 2, 1, false, false);

  bind(outer);
  EXPECT_EQ(boundFramebuffer(), outer.framebuffer.name);
  EXPECT_EQ(currentViewport(), (Viewport{0, 0, 16, 8}));
  bind(inner);
  EXPECT_EQ(boundFramebuffer(), inner.framebuffer.name);
  EXPECT_EQ(currentViewport(), (Viewport{0, 0, 4, 2}));
  clearColour(1, 0, 0, 1);
  unbind(inner);
  EXPECT_EQ(boundFramebuffer(), outer.framebuffer.name);
  EXPECT_EQ(currentViewport(), (Viewport{0, 0, 16, 8}));
  clearColour(0, 1, 0, 1);  // lands in the outer target, not in the window
  unbind(outer);
  EXPECT_EQ(boundFramebuffer(), 0u);
  EXPECT_EQ(currentViewport(), (Viewport{0, 0, windowSize, windowSize}));

  // These are the last texels of the 4x2 and 16x8 targets. The inner one still being red also
  // shows that the green clear did not reach it.
  expectColour(texel(inner.colourTextures[0], 0, 3, 1), 1, 0, 0);
  expectColour(texel(outer.colourTextures[0], 0, 15, 7), 0, 1, 0);
  destroy(inner);
  destroy(outer);
}

TEST_F(RenderTargetTest, DrawingAfterUnbindLandsInTheCubeFaceThatWasBound) {
  GLuint cube = 0;
  glGenTextures(1, &cube);
  glBindTexture(GL_TEXTURE_CUBE_MAP, cube);
  for (int face = 0; face < 6; ++face) {
    glTexImage2D(GL_TEXTURE_CUBE_MAP_POSITIVE_X + face, 0, GL_RGBA8, 8, 8, 0, GL_RGBA, GL_UNSIGNED_BYTE,
                 nullptr);
  }
  glBindTexture(GL_TEXTURE_CUBE_MAP, 0);
  GLuint faceFramebuffer = bindFramebufferWith(GL_TEXTURE_CUBE_MAP_NEGATIVE_Y, cube);
  // An 8x8 viewport differs from both the window's 64x64 and the target's 4x4, so the check after
  // unbind can tell which one was restored.
  glViewport(0, 0, 8, 8);

  RenderTarget target;
  create(target, 4, 4, 1, true, true);
  // Creation leaves framebuffer 0 bound; the face is bound again as a capture would.
  gl.glBindFramebuffer(GL_FRAMEBUFFER, faceFramebuffer);
  bind(target);
  clearColour(1, 0, 0, 1);
  unbind(target);
  EXPECT_EQ(boundFramebuffer(), faceFramebuffer);
  EXPECT_EQ(currentViewport(), (Viewport{0, 0, 8, 8}));
  clearColour(0, 0, 1, 1);

  // The face's framebuffer is still bound, so this reads the face itself. Had unbind gone to
  // framebuffer 0, the blue clear would have landed in the window.
  TestPixel face = readPixel(7, 7);
  EXPECT_EQ(face, (TestPixel{0, 0, 255, 255}));
  expectColour(texel(target.colourTextures[0], 0, 0, 0), 1, 0, 0);

  gl.glBindFramebuffer(GL_FRAMEBUFFER, 0);
  deleteFramebuffer(faceFramebuffer);
  glDeleteTextures(1, &cube);
  destroy(target);
}

// The two flags pick the formats independently: floatFormat chooses RGBA16F over RGBA8 and, where
// there is depth, 32-bit float over 24-bit. The four cases cover every combination.
struct FormatCase {
  bool floatFormat;
  bool hasDepth;
  GLint colourFormat;
  GLint depthFormat;  // 0: no depth texture
};

class FormatTest : public RenderTargetTest, public testing::WithParamInterface<FormatCase> {};

INSTANTIATE_TEST_SUITE_P(Formats, FormatTest,
                         testing::Values(FormatCase{false, true, GL_RGBA8, GL_DEPTH_COMPONENT24},
                                         FormatCase{true, true, GL_RGBA16F, GL_DEPTH_COMPONENT32F},
                                         FormatCase{false, false, GL_RGBA8, 0},
                                         FormatCase{true, false, GL_RGBA16F, 0}));

TEST_P(FormatTest, TexturesFramebufferAndDrawBuffersFollowTheFormat) {
  const FormatCase& c = GetParam();
  RenderTarget target;
  create(target, 8, 4, 3, c.floatFormat, c.hasDepth);
  EXPECT_EQ(boundFramebuffer(), 0u);
  EXPECT_EQ(colourCount(target), 3);

  for (int i = 0; i < 3; ++i) {
    GLuint texture = colourTexture(target, i);
    EXPECT_EQ(textureLevelParameter(texture, 0, GL_TEXTURE_INTERNAL_FORMAT), c.colourFormat);
    EXPECT_EQ(textureLevelParameter(texture, 0, GL_TEXTURE_WIDTH), 8);
    EXPECT_EQ(textureLevelParameter(texture, 0, GL_TEXTURE_HEIGHT), 4);
    EXPECT_EQ(textureLevelParameter(texture, 1, GL_TEXTURE_WIDTH), 0) << "only level 0 is specified";
    EXPECT_EQ(textureParameter(texture, GL_TEXTURE_MAG_FILTER), GL_LINEAR);
    // The minifying filter must not use mipmaps here: with only level 0 specified, a mipmap filter
    // would leave the texture incomplete for sampling. selectLevel switches to the mipmap filter
    // once a chain exists.
    EXPECT_EQ(textureParameter(texture, GL_TEXTURE_MIN_FILTER), GL_LINEAR);
    for (GLenum wrap : {GL_TEXTURE_WRAP_R, GL_TEXTURE_WRAP_S, GL_TEXTURE_WRAP_T}) {
      EXPECT_EQ(textureParameter(texture, wrap), GL_MIRRORED_REPEAT);
    }
  }
  if (c.depthFormat) {
    ASSERT_NE(target.depthTexture, 0u);
    EXPECT_EQ(textureLevelParameter(target.depthTexture, 0, GL_TEXTURE_INTERNAL_FORMAT), c.depthFormat);
    // With comparison off, a shader that samples the depth texture gets the stored depth rather
    // than a pass or fail result.
    EXPECT_EQ(textureParameter(target.depthTexture, GL_TEXTURE_COMPARE_MODE), GL_NONE);
    EXPECT_EQ(textureParameter(target.depthTexture, GL_TEXTURE_WRAP_T), GL_MIRRORED_REPEAT);
  } else {
    EXPECT_EQ(target.depthTexture, 0u);
  }

  // Draw buffers and attachments belong to the framebuffer object, so the target has to be bound
  // while they are queried.
  bind(target);
  for (int i = 0; i < 3; ++i) {
    GLint drawBuffer = 0;
    glGetIntegerv(GL_DRAW_BUFFER0 + i, &drawBuffer);
    EXPECT_EQ(drawBuffer, static_cast<GLint>(GL_COLOR_ATTACHMENT0 + i));
    EXPECT_EQ(attachmentParameter(GL_COLOR_ATTACHMENT0 + i, GL_FRAMEBUFFER_ATTACHMENT_OBJECT_NAME),
              static_cast<GLint>(target.colourTextures[i]));
  }
  // One comparison covers both kinds of target: without depth, the field and the name GL reports
  // are both 0.
  EXPECT_EQ(attachmentParameter(GL_DEPTH_ATTACHMENT, GL_FRAMEBUFFER_ATTACHMENT_OBJECT_NAME),
            static_cast<GLint>(target.depthTexture));
  unbind(target);
  destroy(target);
}

TEST_F(RenderTargetTest, ResizeToTheSameSizeMakesNoGlCall) {
  RenderTarget target;
  create(target, 32, 16, 2, true, true);
  // The log starts after creation, so it holds the calls of resize alone.
  startGlCallLog();
  resize(target, 32, 16);
  EXPECT_THAT(stopGlCallLog(), testing::IsEmpty());
  destroy(target);
}

TEST_F(RenderTargetTest, ResizeKeepsTextureNamesAndAttachmentsAndDrawsAtTheNewSize) {
  RenderTarget target;
  create(target, 32, 16, 2, true, true);
  allocateMipChains(target);
  bind(target);
  // A 32x16 texture has 6 levels, 32 down to 1. Level 1 is selected so that the resize happens
  // with a level other than 0 in force.
  selectLevel(target, 1, 6);
  unbind(target);
  const GLuint colour0 = target.colourTextures[0], colour1 = target.colourTextures[1];
  const GLuint depth = target.depthTexture;

  // New storage goes into the existing textures, so texture names held elsewhere stay valid. The
  // selected level survives too, which is why the next bind gives 12x20 halved, 6x10.
  resize(target, 12, 20);
  EXPECT_EQ(target.colourTextures[0], colour0);
  EXPECT_EQ(target.colourTextures[1], colour1);
  EXPECT_EQ(target.depthTexture, depth);
  EXPECT_EQ(target.level, 1);
  for (GLuint texture : {colour0, colour1, depth}) {
    EXPECT_EQ(textureLevelParameter(texture, 0, GL_TEXTURE_WIDTH), 12);
    EXPECT_EQ(textureLevelParameter(texture, 0, GL_TEXTURE_HEIGHT), 20);
  }

  bind(target);
  EXPECT_EQ(currentViewport(), (Viewport{0, 0, 6, 10}));
  // Drawing returns to level 0 because the texel check below reads (11, 19), the last texel of
  // that level.
  selectLevel(target, 0, 1);
  EXPECT_EQ(gl.glCheckFramebufferStatus(GL_FRAMEBUFFER), static_cast<GLenum>(GL_FRAMEBUFFER_COMPLETE));
  clearColour(0, 1, 1, 1);
  unbind(target);
  expectColour(texel(colour1, 0, 11, 19), 0, 1, 1);
  destroy(target);
}

// State a caller may have set before a target is made or resized, which the clear of its
// storage must leave as it found it.
struct CallerState {
  std::array<float, 4> clearColour;
  float clearDepth;
  std::array<GLboolean, 4> colourMask;
  GLboolean depthMask, scissor;
  GLint drawFramebuffer, readFramebuffer;
  // Floats are compared exactly, which works because both snapshots read back the same stored GL
  // values.
  bool operator==(const CallerState&) const = default;
};

CallerState callerState() {
  CallerState s{};
  glGetFloatv(GL_COLOR_CLEAR_VALUE, s.clearColour.data());
  glGetFloatv(GL_DEPTH_CLEAR_VALUE, &s.clearDepth);
  glGetBooleanv(GL_COLOR_WRITEMASK, s.colourMask.data());
  glGetBooleanv(GL_DEPTH_WRITEMASK, &s.depthMask);
  s.scissor = glIsEnabled(GL_SCISSOR_TEST);
  // Draw and read framebuffers are recorded separately, since binding GL_FRAMEBUFFER sets both and
  // code that restores only one would otherwise go unnoticed.
  glGetIntegerv(GL_DRAW_FRAMEBUFFER_BINDING, &s.drawFramebuffer);
  glGetIntegerv(GL_READ_FRAMEBUFFER_BINDING, &s.readFramebuffer);
  return s;
}

// Unusual values a caller may have set, or (unusual false) the defaults the other tests expect.
void setCallerState(bool unusual) {
  glClearColor(unusual ? 0.25f : 0, unusual ? 0.5f : 0, unusual ? 0.75f : 0, unusual ? 1 : 0);
  glClearDepth(unusual ? 0.5 : 1);
  glColorMask(!unusual, GL_TRUE, !unusual, GL_TRUE);
  glDepthMask(!unusual);
  if (unusual) {
    glEnable(GL_SCISSOR_TEST);
    glScissor(0, 0, 1, 1);
  } else {
    glDisable(GL_SCISSOR_TEST);
  }
}

// Depth at one pixel of the target, read through its framebuffer.
float depthAt(RenderTarget& target, int x, int y) {
  bind(target);
  // Depth lies between 0 and 1, so -1 shows a read that wrote nothing.
  float depth = -1;
  glReadPixels(x, y, 1, 1, GL_DEPTH_COMPONENT, GL_FLOAT, &depth);
  unbind(target);
  return depth;
}

void expectCleared(RenderTarget& target) {
  for (int i = 0; i < target.colourCount; ++i) {
    // The samples are both opposite corners and a point inside, for example (0, 0), (23, 11) and
    // (12, 1) at 24x12. All but the first lie outside the one-pixel scissor box, so a clear
    // limited by it would show. The target needs at least two rows.
    for (auto [x, y] : {std::pair{0, 0}, {target.width - 1, target.height - 1}, {target.width / 2, 1}}) {
      std::array<float, 4> t = texel(target.colourTextures[i], 0, x, y);
      EXPECT_EQ(t, (std::array<float, 4>{0, 0, 0, 0})) << "colour " << i << " at " << x << ", " << y;
      EXPECT_EQ(depthAt(target, x, y), 1.0f) << "depth at " << x << ", " << y;
    }
  }
}

// GL leaves new storage undefined (llvmpipe's depth reads 0 after a resize), and a pass that
// reads what nothing drew this frame would carry it into the picture.
TEST_F(RenderTargetTest, StorageIsClearedWhenMadeAndWhenResizedAndTheCallersStateStays) {
  GLuint held = 0;
  glGenTextures(1, &held);
  glBindTexture(GL_TEXTURE_2D, held);
  // The held texture stays bound on unit 0 while unit 5 is active, so both the active unit and
  // another unit's binding are put to the test.
  gl.glActiveTexture(GL_TEXTURE5);
  setCallerState(true);
  CallerState before = callerState();
  RenderTarget target;
  create(target, 24, 12, 2, true, true);
  EXPECT_EQ(callerState(), before) << "create";
  EXPECT_EQ(activeTextureUnit(), GL_TEXTURE5);
  gl.glActiveTexture(GL_TEXTURE0);
  EXPECT_EQ(boundTexture2D(), held);
  // The defaults have to be back before the glClear below, which masks and scissor would otherwise
  // cut short.
  setCallerState(false);
  expectCleared(target);

  // Something in every texture, then new storage twice.
  bind(target);
  glClearColor(1, 0.5f, 0.25f, 1);
  glClearDepth(0.25);
  glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
  unbind(target);
  // This gives the caller a framebuffer other than 0, attached to one of the textures about to be
  // resized, so that restoring 0 would be caught.
  GLuint outer = bindFramebufferWith(GL_TEXTURE_2D, target.colourTextures[1]);
  gl.glActiveTexture(GL_TEXTURE0);
  glBindTexture(GL_TEXTURE_2D, held);
  gl.glActiveTexture(GL_TEXTURE5);
  setCallerState(true);
  before = callerState();
  resize(target, 40, 20);
  EXPECT_EQ(callerState(), before) << "resize";
  // The size has to change each time, since a resize to the current size does nothing. Going to
  // 40x20 and back gives new storage twice.
  resize(target, 24, 12);
  EXPECT_EQ(callerState(), before) << "resize back";
  EXPECT_EQ(activeTextureUnit(), GL_TEXTURE5);
  gl.glActiveTexture(GL_TEXTURE0);
  EXPECT_EQ(boundTexture2D(), held);
  glBindTexture(GL_TEXTURE_2D, 0);
  glDeleteTextures(1, &held);
  setCallerState(false);
  deleteFramebuffer(outer);
  gl.glBindFramebuffer(GL_FRAMEBUFFER, 0);
  expectCleared(target);
  destroy(target);
}

TEST_F(RenderTargetTest, AttachColourRedirectsOneAttachmentButNotTheOutputs) {
  RenderTarget target;
  create(target, 8, 8, 2, false, false);
  const GLuint created = colourTexture(target, 1);
  GLuint other = 0;
  glGenTextures(1, &other);
  glBindTexture(GL_TEXTURE_2D, other);
  glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, 8, 8, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);

  bind(target);
  clearColour(0, 0, 1, 1);
  // The blue clear reached both original textures. From here attachment 1 writes to the other
  // texture, so the red clear changes that and texture 0 while the created one stays blue.
  attachColour(target, 1, other);
  clearColour(1, 0, 0, 1);
  unbind(target);

  // The target still reports its own texture, so what a later pass samples doesn't follow the
  // redirect.
  EXPECT_EQ(colourTexture(target, 1), created);
  expectColour(texel(other, 0, 4, 4), 1, 0, 0);
  expectColour(texel(created, 0, 4, 4), 0, 0, 1);
  expectColour(texel(colourTexture(target, 0), 0, 4, 4), 1, 0, 0);
  glDeleteTextures(1, &other);
  destroy(target);
}

TEST_F(RenderTargetTest, BindColourSelectsTheUnitAndTheTexture) {
  RenderTarget target;
  create(target, 4, 4, 3, false, false);
  bindColour(target, GL_TEXTURE5, 2);
  EXPECT_EQ(activeTextureUnit(), GL_TEXTURE5);
  EXPECT_EQ(boundTexture2D(), target.colourTextures[2]);
  // Leaving out the index means colour texture 0.
  bindColour(target, GL_TEXTURE3);
  EXPECT_EQ(activeTextureUnit(), GL_TEXTURE3);
  EXPECT_EQ(boundTexture2D(), target.colourTextures[0]);
  glBindTexture(GL_TEXTURE_2D, 0);
  gl.glActiveTexture(GL_TEXTURE0);
  destroy(target);
}

TEST_F(RenderTargetTest, DestroyDeletesEveryTexture) {
  RenderTarget target;
  create(target, 4, 4, 2, true, true);
  // The names are copied first because the check needs them after destroy has run.
  const GLuint names[] = {target.colourTextures[0], target.colourTextures[1], target.depthTexture};
  destroy(target);
  for (GLuint name : names) EXPECT_FALSE(glIsTexture(name)) << "texture " << name;
}

class RenderTargetStopTest : public RenderTargetTest {
 protected:
  void SetUp() override {
    // In this style the child process runs the test program afresh up to the expected exit, rather
    // than carrying on from a fork of a process whose GL driver may have threads. The child
    // therefore makes its own context through SetUp.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    RenderTargetTest::SetUp();
  }
};

TEST_F(RenderTargetStopTest, AnIncompleteFramebufferStopsNamingTheTarget) {
  // The create call runs in the child only, so this target stays empty here and there is nothing
  // to destroy.
  RenderTarget target;
  EXPECT_EXIT(create(target, 0, 0, 1, false, true), testing::ExitedWithCode(1),
              "render target 0x0 with 1 GL_RGBA8 colour texture and GL_DEPTH_COMPONENT24 is incomplete: "
              "GL_FRAMEBUFFER_INCOMPLETE_ATTACHMENT");
}

TEST_F(RenderTargetStopTest, ATargetLargerThanTheDriverAllowsStops) {
  GLint largest = 0;
  glGetIntegerv(GL_MAX_TEXTURE_SIZE, &largest);
  RenderTarget target;
  // The width is matched by a pattern because the limit depends on the driver; with a limit of
  // 16384 it would read 16385.
  EXPECT_EXIT(create(target, largest + 1, 4, 2, true, false), testing::ExitedWithCode(1),
              "render target [0-9]+x4 with 2 GL_RGBA16F colour textures is incomplete");
}

TEST_F(RenderTargetStopTest, ColourCountsOutsideOneToSixteenStop) {
  RenderTarget target;
  // 17 and 0 are the nearest counts on either side of the allowed range. Both calls can use one
  // target, since each runs in its own child.
  EXPECT_EXIT(create(target, 4, 4, 17, true, false), testing::ExitedWithCode(1),
              "render target 4x4: 17 colour textures asked for, 1 to 16 allowed");
  EXPECT_EXIT(create(target, 4, 4, 0, true, false), testing::ExitedWithCode(1),
              "0 colour textures asked for");
}

TEST_F(RenderTargetStopTest, AColourIndexOutsideTheCountStops) {
  RenderTarget target;
  create(target, 4, 4, 2, false, false);
  // With two colour textures the valid indices are 0 and 1, so 2 is the first one refused. The
  // message begins with the function that was called, which tells this stop from the one in
  // bindColour.
  EXPECT_EXIT(colourTexture(target, 2), testing::ExitedWithCode(1),
              "colourTexture: colour texture 2 of a 4x4 render target with 2 colour textures");
  EXPECT_EXIT(bindColour(target, GL_TEXTURE0, 16), testing::ExitedWithCode(1),
              "bindColour: colour texture 16");
  destroy(target);
}

}  // namespace
