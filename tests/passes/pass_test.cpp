// pass_test.cpp — the pass base on the test context: sizing by scale, resizing, begin and end
// with and without a target, mip regeneration, inputs and the order of the virtual slots.
#include "passes/pass.h"

#include <GL/glext.h>
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>

#include "shell/gl_functions.h"
#include "tests/gpu/gl_inspect/gl_call_log.h"
#include "tests/gpu/gl_inspect/gl_state.h"
#include "tests/support/gl_test_context.h"

namespace {

using testing::ElementsAre;
using testing::IsEmpty;

// Once the outermost pass has ended, the viewport must return to this size, which differs from the
// viewport of each target it is compared with.
constexpr int windowSize = 64;

// Every test starts from the window's framebuffer and viewport, the state that end has to return
// to when no pass is open around it.
class PassTest : public testing::Test {
 protected:
  void SetUp() override { startAtWindow(windowSize); }
};

// These two ask GL for the size of the texture's level 0 instead of trusting the target's own
// fields. They need a pass with at least one colour output, because output(0) stops the program
// without one.
int targetWidth(const Pass& pass) { return textureLevelParameter(pass.output(0), 0, GL_TEXTURE_WIDTH); }
int targetHeight(const Pass& pass) { return textureLevelParameter(pass.output(0), 0, GL_TEXTURE_HEIGHT); }

// The render size and scale go in; the last two numbers are the target size expected from them.
struct SizeCase {
  int width, height;
  float scale;
  int targetWidth, targetHeight;
};

// Inheriting from both gives each size case the window setup of PassTest as well as its parameter.
class PassSizeTest : public PassTest, public testing::WithParamInterface<SizeCase> {};

// 1280 / 3 = 426.667 rounds up; 5 / 2 and 7 / 2 are ties, which go to the even neighbour; a
// scale left 0 means 1.
INSTANTIATE_TEST_SUITE_P(Scales, PassSizeTest,
                         testing::Values(SizeCase{1280, 720, 4, 320, 180},
                                         SizeCase{1280, 720, 2.5f, 512, 288},
                                         SizeCase{1280, 720, 3, 427, 240}, SizeCase{5, 7, 2, 2, 4},
                                         SizeCase{512, 512, 1, 512, 512}, SizeCase{640, 360, 0, 640, 360}));

TEST_P(PassSizeTest, TheTargetIsTheRenderSizeDividedByScaleRoundedToNearestEven) {
  const SizeCase& c = GetParam();
  Pass pass(c.width, c.height, {.scale = c.scale, .colourCount = 1, .withDepth = true});
  ASSERT_NE(pass.target, nullptr);
  EXPECT_EQ(pass.target->width, c.targetWidth);
  EXPECT_EQ(pass.target->height, c.targetHeight);
  EXPECT_EQ(targetWidth(pass), c.targetWidth);
  EXPECT_EQ(targetHeight(pass), c.targetHeight);
  // The pass keeps the undivided render size: at scale 4 it stores 1280 while its target is 320
  // wide.
  EXPECT_EQ(pass.width, c.width);
  EXPECT_EQ(pass.height, c.height);
  EXPECT_TRUE(pass.target->floatFormat);
  EXPECT_EQ(textureLevelParameter(pass.output(0), 0, GL_TEXTURE_INTERNAL_FORMAT), GL_RGBA16F);
  EXPECT_EQ(textureLevelParameter(pass.target->depthTexture, 0, GL_TEXTURE_INTERNAL_FORMAT),
            GL_DEPTH_COMPONENT32F);
  EXPECT_FALSE(pass.drawn);
  EXPECT_FALSE(pass.setsPassIndex);
}

TEST_F(PassTest, ResizeStoresTheRenderSizeAndKeepsTheOutputs) {
  Pass pass(1280, 720, {.scale = 4, .colourCount = 2});
  // Input lists hold plain texture names, so a resize that made new textures would leave the
  // passes reading these outputs with stale names.
  const GLuint first = pass.output(0), second = pass.output(1);
  // The new size is divided by the scale given at construction: 512 / 4 = 128.
  pass.resize(512, 512);
  EXPECT_EQ(pass.width, 512);
  EXPECT_EQ(pass.height, 512);
  EXPECT_EQ(pass.target->width, 128);
  EXPECT_EQ(pass.target->height, 128);
  EXPECT_EQ(targetWidth(pass), 128);
  EXPECT_EQ(pass.output(0), first);
  EXPECT_EQ(pass.output(1), second);

  startGlCallLog();
  // Repeating the current size must cost nothing, since a resize to the same size would otherwise
  // reallocate the textures.
  pass.resize(512, 512);
  EXPECT_THAT(stopGlCallLog(), IsEmpty());
}

TEST_F(PassTest, APassWithoutColourOutputsDrawsIntoTheFramebufferAlreadyBound) {
  GLuint texture = 0;
  glGenTextures(1, &texture);
  glBindTexture(GL_TEXTURE_2D, texture);
  glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, 8, 8, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
  GLuint outer = bindFramebufferWith(GL_TEXTURE_2D, texture);
  // An off-origin viewport that no target would set, so finding it unchanged proves that begin and
  // end left it alone.
  glViewport(1, 2, 5, 6);

  // Mipmaps and depth are asked for, but the colour count decides: with zero outputs no target is
  // made at all.
  Pass pass(1280, 720, {.mipmapped = true, .withDepth = true});
  EXPECT_EQ(pass.target, nullptr);
  EXPECT_EQ(pass.outputCount(), 0);
  startGlCallLog();
  pass.begin();
  EXPECT_THAT(stopGlCallLog(), IsEmpty());
  EXPECT_EQ(boundFramebuffer(), outer);
  EXPECT_EQ(currentViewport(), (Viewport{1, 2, 5, 6}));
  startGlCallLog();
  pass.end();
  // Even without a target, end unbinds the 2D texture, which is the only call it makes here.
  EXPECT_THAT(stopGlCallLog(), ElementsAre("glBindTexture"));
  EXPECT_EQ(boundFramebuffer(), outer);
  EXPECT_EQ(currentViewport(), (Viewport{1, 2, 5, 6}));

  // With no target to reallocate, a resize still has to store the new render size.
  pass.resize(640, 360);
  EXPECT_EQ(pass.width, 640);
  // The test's framebuffer is unbound before it and its texture are deleted, so the next test does
  // not start from a deleted object.
  gl.glBindFramebuffer(GL_FRAMEBUFFER, 0);
  deleteFramebuffer(outer);
  glDeleteTextures(1, &texture);
}

// Passes nest: end restores the framebuffer and viewport that were in force at the matching begin.
// They must therefore be closed in reverse order, here the 16 x 8 inner target before the 32 x 16
// outer one.
TEST_F(PassTest, BeginBindsTheTargetAndEndReturnsToTheOuterFramebuffer) {
  Pass outer(64, 32, {.scale = 2, .colourCount = 1});
  Pass inner(64, 32, {.scale = 4, .colourCount = 1});
  outer.begin();
  inner.begin();
  EXPECT_EQ(boundFramebuffer(), inner.target->framebuffer.name);
  EXPECT_EQ(currentViewport(), (Viewport{0, 0, 16, 8}));
  inner.end();
  EXPECT_EQ(boundFramebuffer(), outer.target->framebuffer.name);
  EXPECT_EQ(currentViewport(), (Viewport{0, 0, 32, 16}));
  outer.end();
  EXPECT_EQ(boundFramebuffer(), 0u);
  EXPECT_EQ(currentViewport(), (Viewport{0, 0, windowSize, windowSize}));
}

TEST_F(PassTest, AMipmappedPassRebuildsItsChainAfterEachDrawAtTheCurrentSize) {
  // The target is 32 x 32, so its levels run 32, 16, 8, 4, 2, 1 and level 5 is the last.
  Pass pass(64, 64, {.scale = 2, .colourCount = 2, .mipmapped = true});
  for (int i = 0; i < 2; ++i) {
    EXPECT_EQ(textureParameter(pass.output(i), GL_TEXTURE_MIN_FILTER), GL_LINEAR_MIPMAP_LINEAR);
    EXPECT_EQ(textureParameter(pass.output(i), GL_TEXTURE_MAG_FILTER), GL_LINEAR);
    EXPECT_EQ(textureLevelParameter(pass.output(i), 5, GL_TEXTURE_WIDTH), 1) << "the whole chain exists";
  }

  pass.begin();
  clearColour(1, 0, 0, 1);
  // Leaves a texture bound on purpose, so the check for 0 below shows that end unbinds it.
  glBindTexture(GL_TEXTURE_2D, pass.output(1));
  pass.end();
  EXPECT_EQ(boundTexture2D(), 0u);
  // Level 3 is 4 x 4, making (3, 3) its far corner. The clear wrote level 0 only, so the red found
  // there comes from the rebuild in end.
  for (int i = 0; i < 2; ++i) EXPECT_NEAR(texel(pass.output(i), 3, 3, 3)[0], 1.0f, 0.01f);

  // The target becomes 24 x 24, with level 1 at 12 and level 2 at 6, so (5, 5) below is again a
  // far corner. Pure green there shows that nothing of the earlier red chain remains.
  pass.resize(48, 48);
  pass.begin();
  clearColour(0, 1, 0, 1);
  pass.end();
  EXPECT_EQ(textureLevelParameter(pass.output(0), 1, GL_TEXTURE_WIDTH), 12);
  std::array<float, 4> coarse = texel(pass.output(0), 2, 5, 5);
  EXPECT_NEAR(coarse[0], 0.0f, 0.01f);
  EXPECT_NEAR(coarse[1], 1.0f, 0.01f);
}

TEST_F(PassTest, APlainPassLeavesTheCoarserLevelsAlone) {
  Pass pass(16, 16, {.colourCount = 1});
  pass.begin();
  clearColour(1, 1, 1, 1);
  pass.end();
  // A width of 0 means that level 1 was never allocated, which suits the plain linear filter
  // checked next.
  EXPECT_EQ(textureLevelParameter(pass.output(0), 1, GL_TEXTURE_WIDTH), 0);
  EXPECT_EQ(textureParameter(pass.output(0), GL_TEXTURE_MIN_FILTER), GL_LINEAR);
}

TEST_F(PassTest, InputsAreOutputsOfOtherPassesInOrder) {
  Pass p(16, 16, {.colourCount = 2});
  Pass q(16, 16, {.colourCount = 1});
  Pass none(16, 16, {});
  Pass r(16, 16, {.colourCount = 1});
  EXPECT_EQ(r.inputs.count, 0u);

  r.addInputsFrom(p);
  EXPECT_THAT(std::vector<GLuint>(r.inputs.begin(), r.inputs.end()), ElementsAre(p.output(0), p.output(1)));
  // Taking all outputs of a pass that has none adds nothing and is allowed, whereas asking that
  // pass for output 0 by index stops the program.
  r.addInputsFrom(none);
  EXPECT_EQ(r.inputs.count, 2u);

  r.clearInputs();
  EXPECT_EQ(r.inputs.count, 0u);
  // Clearing brings the list's capacity back to 1 as well as its count to 0, so the next two
  // inputs also exercise its growth.
  EXPECT_EQ(r.inputs.capacity, 1u);
  r.addInput(p, 0);
  r.addInput(q, 0);
  EXPECT_THAT(std::vector<GLuint>(r.inputs.begin(), r.inputs.end()), ElementsAre(p.output(0), q.output(0)));
}

TEST_F(PassTest, AskingForAnOutputThatDoesNotExistStops) {
  // The threadsafe style starts the test binary afresh for each death test instead of only
  // forking, which matters when a GL driver may run threads of its own.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  Pass q(16, 16, {.colourCount = 1});
  Pass none(16, 16, {});
  Pass r(16, 16, {.colourCount = 1});
  // The pass has one output, so index 1 is the first one out of range.
  EXPECT_EXIT(r.addInput(q, 1), testing::ExitedWithCode(1), "colour texture 1 of a 16x16 render target");
  EXPECT_EXIT(r.addInput(none, 0), testing::ExitedWithCode(1),
              "output 0 asked of a pass without colour outputs");
}

// The vtable slot a pointer to a virtual member names, under the Itanium C++ ABI.
template <typename Member>
std::ptrdiff_t slotOf(Member member) {
  // Mirrors the two words of a member function pointer in this ABI, so that the first can be read
  // as a number.
  struct Representation {
    std::uintptr_t pointer;  // 1 + byte offset into the vtable for a virtual function
    std::ptrdiff_t adjustment;
  } representation;
  // Stops the build where member pointers have another size, before the copy could read a layout
  // that does not match.
  static_assert(sizeof(Member) == sizeof(Representation));
  // Copying the bytes avoids the undefined behaviour of reading the member pointer through another
  // type.
  std::memcpy(&representation, &member, sizeof representation);
  // With 8-byte pointers the fifth virtual function is stored as 1 + 4 * 8 = 33, and (33 - 1) / 8
  // gives slot 4.
  return static_cast<std::ptrdiff_t>((representation.pointer - 1) / sizeof(void*));
}

// Slots follow declaration order, so reordering these functions in Pass, or declaring a new
// virtual one before or between them, makes this test fail.
TEST(PassSlotTest, TheFiveOperationsKeepTheirSlotOrder) {
  EXPECT_EQ(slotOf(&Pass::programIndex), 0);
  EXPECT_EQ(slotOf(&Pass::setExtraUniform), 1);
  EXPECT_EQ(slotOf(&Pass::execute), 2);
  EXPECT_EQ(slotOf(&Pass::setProgram), 3);
  EXPECT_EQ(slotOf(&Pass::resize), 4);
}

// The base setProgram does not store its argument: after setProgram(12) the index is still 0. A
// subclass that has a program must override both functions.
TEST_F(PassTest, TheBaseOperationsDoNothing) {
  Pass pass(16, 16, {.colourCount = 1});
  startGlCallLog();
  EXPECT_EQ(pass.programIndex(), 0);
  pass.setExtraUniform(1001, 1.0f);
  pass.setProgram(12);
  pass.execute(3.0f, 2);
  EXPECT_THAT(stopGlCallLog(), IsEmpty());
  EXPECT_EQ(pass.programIndex(), 0);
  EXPECT_FALSE(pass.drawn);
}

// The empty remainder of the log shows that drawFullScreen binds neither a program nor any
// buffers, so the caller must have its program current first.
TEST_F(PassTest, DrawFullScreenIsOneDrawOfThreeVertices) {
  startGlCallLog();
  drawFullScreen();
  EXPECT_THAT(stopGlCallLog(), ElementsAre("glDrawArrays"));
}

}  // namespace
