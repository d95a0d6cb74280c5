// marcher_rig.cpp — the small four-pass rig of the marcher and scene tests.
#include "tests/shaders/marcher_rig.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "shaders/library_text.h"
#include "shaders/stage_texts.h"
#include "shell/gl_functions.h"
#include "tests/shaders/gl_harness.h"
#include "tests/support/gl_test_context.h"

namespace {

// Index into stageTexts of the vertex stage that createMarcherRig pairs with the given fragment
// text.
constexpr int fullScreenText = 1;

// Allocates storage only: the null data pointer leaves the texels undefined until a pass draws
// into them or the image is specified again. Returns with texture 0 bound on whichever unit is
// active.
GLuint floatTexture(int w, int h) {
  GLuint texture = 0;
  glGenTextures(1, &texture);
  glBindTexture(GL_TEXTURE_2D, texture);
  glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA32F, w, h, 0, GL_RGBA, GL_FLOAT, nullptr);
  // The default minifying filter expects mipmaps, and with level 0 alone the texture would be
  // incomplete. Nearest filtering also returns stored values unblended.
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
  glBindTexture(GL_TEXTURE_2D, 0);
  return texture;
}

// Takes its filters and wrap modes from floatTexture, then specifies level 0 again, this time with
// the texel. Those parameters belong to the texture object and survive the second glTexImage2D.
GLuint pixelTexture(float r, float g, float b, float a) {
  GLuint texture = floatTexture(1, 1);
  const float texel[4] = {r, g, b, a};
  glBindTexture(GL_TEXTURE_2D, texture);
  glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA32F, 1, 1, 0, GL_RGBA, GL_FLOAT, texel);
  glBindTexture(GL_TEXTURE_2D, 0);
  return texture;
}

// Attaches textures[i] to colour attachment i, so the array order has to match the fragment output
// locations. The count must not exceed 4, the size of buffers, and a depth of 0 means no depth
// attachment.
GLuint framebufferWith(const GLuint* textures, int count, GLuint depth) {
  GLuint framebuffer = 0;
  gl.glGenFramebuffers(1, &framebuffer);
  gl.glBindFramebuffer(GL_FRAMEBUFFER, framebuffer);
  GLenum buffers[4];
  for (int i = 0; i < count; ++i) {
    gl.glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0 + i, GL_TEXTURE_2D, textures[i], 0);
    buffers[i] = GL_COLOR_ATTACHMENT0 + i;
  }
  if (depth) gl.glFramebufferTexture2D(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_TEXTURE_2D, depth, 0);
  // The draw buffer list is state of the bound framebuffer, so it is set once here. Without it
  // only attachment 0 would be written.
  gl.glDrawBuffers(count, buffers);
  // An incomplete framebuffer fails the running test but does not stop it, and its name is still
  // returned for deletion.
  EXPECT_EQ(gl.glCheckFramebufferStatus(GL_FRAMEBUFFER), static_cast<GLenum>(GL_FRAMEBUFFER_COMPLETE));
  gl.glBindFramebuffer(GL_FRAMEBUFFER, 0);
  return framebuffer;
}

// Leaves the unit active, so a later plain glBindTexture acts on that same unit. runMode goes back
// to unit 0 when it is done.
void bindUnit(int unit, GLenum target, GLuint texture) {
  gl.glActiveTexture(GL_TEXTURE0 + unit);
  glBindTexture(target, texture);
}

}  // namespace

// Pieces are appended in the order given, and GLSL needs a name declared before its use, so a
// piece must follow those it depends on. An unknown name fails the test but the remaining text is
// still assembled. No version line is added.
std::string libraryWithFamily(const std::vector<std::string>& pieces) {
  std::string text = libraryWithExtensions();
  for (const std::string& file : pieces) {
    const char* piece = familyPieceText(file.c_str());
    EXPECT_NE(piece, nullptr) << "no family piece " << file;
    if (piece) text += piece;
  }
  return text;
}

// With shapeOverride at -1 the uniforms steer the shape; from 0 up, the three override globals
// replace shape, centre and size together. Shape 2 answers 1e9, too far to be hit. sceneMaterial
// tells the floor by its colour of exactly 0.3, so a testColour of vec3(0.3) would make the shape
// ignore testMetallic.
const char* const marcherTestScene = R"glsl(
layout(location = 300) uniform int testShape = 0;
layout(location = 301) uniform vec3 testCentre = vec3(0.0, 0.0, -5.0);
layout(location = 302) uniform vec3 testSize = vec3(1.0);
layout(location = 303) uniform vec3 testEmission = vec3(0.0);
layout(location = 304) uniform float testFloor = 0.0;
layout(location = 305) uniform vec3 testSky = vec3(0.25, 0.5, 0.75);
layout(location = 306) uniform vec3 testColour = vec3(0.5);
layout(location = 307) uniform float testMetallic = 0.0;

// Compute tests set the shape here instead, as they cannot set uniforms per case.
int shapeOverride = -1;
vec3 centreOverride = vec3(0.0);
vec3 sizeOverride = vec3(1.0);

void sceneShapes(vec3 p) {
  int shape = shapeOverride >= 0 ? shapeOverride : testShape;
  vec3 q = p - (shapeOverride >= 0 ? centreOverride : testCentre);
  vec3 size = shapeOverride >= 0 ? sizeOverride : testSize;
  float d = shape == 0 ? length(q) - size.x : (shape == 1 ? distBox(q, size) : 1e9);
  addShape(d, materialInput(0, testColour, q, vec4(0.0, 0.5, 0.0, 0.0)));
}
Material sceneMaterial(MaterialInput m) {
  Material s = plainMaterial(m);
  if (m.color != vec3(0.3)) s.metallic = testMetallic;  // the shape, not the floor
  s.emission = testEmission;
  return s;
}
bool sceneHasFloor() { return testFloor > 0.5; }
float analyticHit(vec3 origin, vec3 direction, out vec3 normal) {
  normal = vec3(0.0, 1.0, 0.0);
  return FAR;
}
MaterialInput floorInput(vec3 p, vec3 n, vec3 v) { return materialInput(0, vec3(0.3), p, vec4(0.0, 0.5, 0.0, 0.0)); }
MaterialInput analyticInput(vec3 p) { return defaultInput(); }
vec3 sceneLights(vec3 p, vec3 n, vec3 v, vec3 D, vec3 S, float r, float F0) {
  return areaLight(p, n, v, D, S, r, F0, vec3(0.0, 10.0, 0.0), vec3(0.0, 0.0, 1.0), 0.0, 0.0, vec3(1.0), 100.0);
}
vec3 sceneSky(vec3 direction) { return testSky; }
)glsl";

namespace {

// The order is the paste order. This vector is built during static initialisation, so the two
// functions below must not be called from another file's static initialiser.
const std::vector<std::string> computeSafePieces = {"post/hammersley64.glsl",
                                                    "lighting/surface_records.glsl",
                                                    "lighting/brdf.glsl",
                                                    "lighting/area_light.glsl",
                                                    "lighting/sky.glsl",
                                                    "lighting/nebula.glsl",
                                                    "lighting/sequencer_overlay.glsl",
                                                    "lighting/materials.glsl",
                                                    "marcher/marcher_interface.glsl",
                                                    "marcher/camera_ray.glsl",
                                                    "marcher/march.glsl",
                                                    "marcher/environment.glsl",
                                                    "marcher/shade_surface.glsl"};

}  // namespace

// Carries no version line, so the caller has to put one in front, along with its own declarations
// and main.
std::string marcherComputePrelude() { return libraryWithFamily(computeSafePieces) + marcherTestScene; }

// Works on a copy of the list, so the compute prelude stays without the two pieces added here. The
// scene goes last because it uses types and functions from the pieces.
std::string marcherTestProgramText() {
  std::vector<std::string> pieces = computeSafePieces;
  pieces.push_back("marcher/surface_space.glsl");
  pieces.push_back("marcher/passes.glsl");
  return "#version 430\n" + libraryWithFamily(pieces) + marcherTestScene;
}

// The context has to exist before the first GL call. The rig holds plain GL names with no
// destructor, so the caller must pass it to destroyMarcherRig. If the program fails to build, the
// textures are still made and runMode does nothing.
MarcherRig createMarcherRig(const std::string& fragmentText, int width, int height) {
  createTestGlContext();
  MarcherRig rig;
  rig.width = width;
  rig.height = height;
  rig.program =
      buildTestProgram({{GL_VERTEX_SHADER, stageTexts[fullScreenText]}, {GL_FRAGMENT_SHADER, fragmentText}});

  // Sizes round to the nearest integer as the passes' targets do.
  const int coneW = static_cast<int>(std::nearbyint(width / 8.0f)),
            coneH = static_cast<int>(std::nearbyint(height / 8.0f));
  // Under the default rounding mode halves go to the even integer: a width of 100 gives 12.5 and
  // so 12, while 108 gives 13.5 and so 14. A side of 4 or less gives 0, which cannot make a
  // complete framebuffer.
  rig.coneTexture = floatTexture(coneW, coneH);
  rig.coneFramebuffer = framebufferWith(&rig.coneTexture, 1, 0);
  for (GLuint& texture : rig.gbufferTextures) texture = floatTexture(width, height);
  glGenTextures(1, &rig.gbufferDepth);
  glBindTexture(GL_TEXTURE_2D, rig.gbufferDepth);
  glTexImage2D(GL_TEXTURE_2D, 0, GL_DEPTH_COMPONENT32F, width, height, 0, GL_DEPTH_COMPONENT, GL_FLOAT,
               nullptr);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
  glBindTexture(GL_TEXTURE_2D, 0);
  rig.gbufferFramebuffer = framebufferWith(rig.gbufferTextures, 4, rig.gbufferDepth);
  // Integer division drops the odd pixel, so 101 becomes 50. runMode computes its viewport for
  // mode 5 the same way, and the two must agree.
  rig.reflectionTexture = floatTexture(width / 2, height / 2);
  rig.reflectionFramebuffer = framebufferWith(&rig.reflectionTexture, 1, 0);
  rig.litTexture = floatTexture(width, height);
  rig.litFramebuffer = framebufferWith(&rig.litTexture, 1, 0);

  // This only reserves names; the first bind in setEnvironmentColour turns them into cube maps.
  glGenTextures(11, rig.environment);
  setEnvironmentColour(rig, 0, 0, 0);
  rig.occlusion = pixelTexture(1, 1, 1, 1);
  rig.auxiliary = pixelTexture(0, 0, 0, 1);
  rig.planet = pixelTexture(0.5f, 0.4f, 0.3f, 1);
  glGenTextures(1, &rig.textLayers);
  glBindTexture(GL_TEXTURE_2D_ARRAY, rig.textLayers);
  const float layerTexel[4] = {0, 0, 0, 1};
  gl.glTexStorage3D(GL_TEXTURE_2D_ARRAY, 1, GL_RGBA32F, 1, 1, 1);
  gl.glTexSubImage3D(GL_TEXTURE_2D_ARRAY, 0, 0, 0, 0, 1, 1, 1, GL_RGBA, GL_FLOAT, layerTexel);
  glTexParameteri(GL_TEXTURE_2D_ARRAY, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
  glBindTexture(GL_TEXTURE_2D_ARRAY, 0);
  // Left current so that setUniform and lookAt reach this program straight away, before any
  // runMode.
  if (rig.program) gl.glUseProgram(rig.program);
  EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
  return rig;
}

// stageText is used directly as an index into stageTexts, so it must be a valid one.
MarcherRig createMarcherRigForText(int stageText, int width, int height) {
  return createMarcherRig(stageTexts[stageText], width, height);
}

void destroyMarcherRig(MarcherRig& rig) {
  gl.glUseProgram(0);
  // Reaches every unit runMode binds, the highest being 31, so nothing of this rig stays bound for
  // the next test.
  for (int unit = 0; unit < 32; ++unit) {
    gl.glActiveTexture(GL_TEXTURE0 + unit);
    glBindTexture(GL_TEXTURE_2D, 0);
    glBindTexture(GL_TEXTURE_CUBE_MAP, 0);
    glBindTexture(GL_TEXTURE_2D_ARRAY, 0);
  }
  gl.glActiveTexture(GL_TEXTURE0);
  GLuint framebuffers[] = {rig.coneFramebuffer, rig.gbufferFramebuffer, rig.reflectionFramebuffer,
                           rig.litFramebuffer};
  gl.glDeleteFramebuffers(4, framebuffers);
  GLuint textures[] = {rig.coneTexture,
                       rig.gbufferTextures[0],
                       rig.gbufferTextures[1],
                       rig.gbufferTextures[2],
                       rig.gbufferTextures[3],
                       rig.gbufferDepth,
                       rig.reflectionTexture,
                       rig.litTexture,
                       rig.occlusion,
                       rig.auxiliary,
                       rig.planet,
                       rig.textLayers};
  // GL ignores zero names here, so members that were never filled do no harm.
  glDeleteTextures(sizeof textures / sizeof textures[0], textures);
  glDeleteTextures(11, rig.environment);
  if (rig.program) gl.glDeleteProgram(rig.program);
  EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
  // Zeroing the names makes a second destroy harmless, and runMode on the emptied rig returns at
  // once.
  rig = MarcherRig{};
}

// Specifies all six faces anew each time, so it can be called between draws to change the light. A
// cube map is complete only when its faces share one size and format.
void setEnvironmentColour(MarcherRig& rig, float r, float g, float b) {
  const float texel[4] = {r, g, b, 1};
  for (GLuint cube : rig.environment) {
    glBindTexture(GL_TEXTURE_CUBE_MAP, cube);
    for (int face = 0; face < 6; ++face)
      glTexImage2D(GL_TEXTURE_CUBE_MAP_POSITIVE_X + face, 0, GL_RGBA32F, 1, 1, 0, GL_RGBA, GL_FLOAT, texel);
    glTexParameteri(GL_TEXTURE_CUBE_MAP, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_CUBE_MAP, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
  }
  glBindTexture(GL_TEXTURE_CUBE_MAP, 0);
}

// Modes depend on earlier results: 2 reads the cone texture, 5 reads two G-buffer textures, and 8
// reads all four plus the reflection. Any mode other than 1, 2 or 5 takes the default branch and
// draws into the lit target.
void runMode(MarcherRig& rig, int mode) {
  if (!rig.program) return;
  gl.glUseProgram(rig.program);
  for (int level = 0; level < 11; ++level) bindUnit(10 + level, GL_TEXTURE_CUBE_MAP, rig.environment[level]);
  bindUnit(7, GL_TEXTURE_2D_ARRAY, rig.textLayers);
  bindUnit(30, GL_TEXTURE_2D_ARRAY, rig.textLayers);
  bindUnit(31, GL_TEXTURE_2D, rig.planet);
  int w = rig.width, h = rig.height;
  float scale = 1.0f;
  GLuint framebuffer = rig.litFramebuffer;
  std::vector<GLuint> inputs;
  glDisable(GL_DEPTH_TEST);
  switch (mode) {
    case 1:
      scale = 8.0f;
      w = static_cast<int>(std::nearbyint(rig.width / 8.0f));
      h = static_cast<int>(std::nearbyint(rig.height / 8.0f));
      framebuffer = rig.coneFramebuffer;
      break;
    case 2:
      framebuffer = rig.gbufferFramebuffer;
      inputs = {rig.coneTexture};
      // The depth test passes everything so that gl_FragDepth lands in the depth texture.
      glEnable(GL_DEPTH_TEST);
      // GL writes no depth while the test is disabled, so enabling it is what fills the texture.
      // GL_ALWAYS also makes clearing the depth beforehand unnecessary.
      glDepthFunc(GL_ALWAYS);
      break;
    case 5:
      scale = 2.0f;
      w = rig.width / 2;
      h = rig.height / 2;
      framebuffer = rig.reflectionFramebuffer;
      inputs = {rig.gbufferTextures[0], rig.gbufferTextures[1]};
      break;
    default:
      // The position in the list is the texture unit: the G-buffer on 0 to 3, reflection on 4,
      // occlusion on 5 and auxiliary on 6.
      inputs = {rig.gbufferTextures[0], rig.gbufferTextures[1], rig.gbufferTextures[2],
                rig.gbufferTextures[3], rig.reflectionTexture,  rig.occlusion,
                rig.auxiliary};
      break;
  }
  for (size_t i = 0; i < inputs.size(); ++i) bindUnit(static_cast<int>(i), GL_TEXTURE_2D, inputs[i]);
  gl.glBindFramebuffer(GL_FRAMEBUFFER, framebuffer);
  glViewport(0, 0, w, h);
  // As a program pass: from the full size over the scale, not from the target's integer size.
  gl.glUniform2f(1000, 1.0f / (static_cast<float>(rig.width) / scale),
                 1.0f / (static_cast<float>(rig.height) / scale));
  gl.glUniform1f(1023, static_cast<float>(mode));
  // Three vertices of a strip make a single triangle.
  glDrawArrays(GL_TRIANGLE_STRIP, 0, 3);
  gl.glBindFramebuffer(GL_FRAMEBUFFER, 0);
  glDisable(GL_DEPTH_TEST);
  glDepthFunc(GL_LESS);
  // Keeps a later pass from drawing into a texture that is still bound for sampling. After mode 5,
  // for example, unit 1 would hold gbufferTextures[1], and a new mode 2 replaces only unit 0 while
  // writing to that very texture.
  for (size_t i = 0; i < inputs.size(); ++i) bindUnit(static_cast<int>(i), GL_TEXTURE_2D, 0);
  gl.glActiveTexture(GL_TEXTURE0);
  EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
}

// Acts on whichever program is current. The list must hold one to four values, since the default
// case reads four.
void setUniform(int location, std::initializer_list<float> values) {
  const float* v = values.begin();
  switch (values.size()) {
    case 1:
      gl.glUniform1f(location, v[0]);
      break;
    case 2:
      gl.glUniform2f(location, v[0], v[1]);
      break;
    case 3:
      gl.glUniform3f(location, v[0], v[1], v[2]);
      break;
    default:
      gl.glUniform4f(location, v[0], v[1], v[2], v[3]);
      break;
  }
}

// The two points must differ, and the view must not run straight up or down, or a length of zero
// is divided by. Looking from the origin at (0, -3, -4) gives forward (0, -0.6, -0.8); up starts
// as (0, 0.64, -0.48) with length 0.8 and ends as (0, 0.8, -0.6).
void lookAt(const float from[3], const float at[3]) {
  float f[3] = {at[0] - from[0], at[1] - from[1], at[2] - from[2]};
  float length = std::sqrt(f[0] * f[0] + f[1] * f[1] + f[2] * f[2]);
  for (float& c : f) c /= length;
  // Up is world y made perpendicular to the forward direction.
  float up[3] = {-f[0] * f[1], 1 - f[1] * f[1], -f[2] * f[1]};
  float upLength = std::sqrt(up[0] * up[0] + up[1] * up[1] + up[2] * up[2]);
  for (float& c : up) c /= upLength;
  gl.glUniform3f(1, from[0], from[1], from[2]);
  gl.glUniform3f(2, f[0], f[1], f[2]);
  gl.glUniform3f(3, up[0], up[1], up[2]);
}

// This order lets each pass read what the earlier ones have just drawn.
void runAllModes(MarcherRig& rig) {
  for (int mode : {1, 2, 5, 8}) runMode(rig, mode);
}

// The size must be that of the texture, because glGetTexImage writes the whole level whatever the
// vector holds.
std::vector<float> readTexture(GLuint texture, int w, int h) {
  std::vector<float> pixels(static_cast<size_t>(w) * h * 4);
  glBindTexture(GL_TEXTURE_2D, texture);
  glGetTexImage(GL_TEXTURE_2D, 0, GL_RGBA, GL_FLOAT, pixels.data());
  glBindTexture(GL_TEXTURE_2D, 0);
  return pixels;
}

void dumpPicture(const std::string& name, const std::vector<float>& rgba, int w, int h, float exposure) {
  const char* folder = std::getenv("MARCHER_PICTURES");
  if (!folder) return;
  FILE* file = std::fopen((std::string(folder) + "/" + name + ".ppm").c_str(), "wb");
  if (!file) return;
  std::fprintf(file, "P6\n%d %d\n255\n", w, h);
  // GL rows start at the bottom and PPM rows at the top, so the rows are written in reverse.
  for (int y = h - 1; y >= 0; --y) {
    for (int x = 0; x < w; ++x) {
      for (int c = 0; c < 3; ++c) {
        float v = rgba[(static_cast<size_t>(y) * w + x) * 4 + c] * exposure;
        v = v / (1.0f + v);  // a soft shoulder so bright lights keep their colour
        // A value of 1 becomes 0.5 on the shoulder, about 0.73 after gamma, and is written as 186.
        // A NaN comes out as 255, since fmin returns its other argument.
        v = std::pow(std::fmax(0.0f, std::fmin(1.0f, v)), 1.0f / 2.2f);
        std::fputc(static_cast<int>(v * 255.0f + 0.5f), file);
      }
    }
  }
  std::fclose(file);
}
