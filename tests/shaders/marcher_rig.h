// marcher_rig.h — runs the four passes of a ray-marching program on small float targets, with
// a uniform environment and occlusion, for the marcher and scene tests.
#pragma once

#include <GL/gl.h>

#include <initializer_list>
#include <string>
#include <vector>

struct MarcherRig {
  int width = 0;
  int height = 0;
  GLuint program = 0;
  GLuint coneFramebuffer = 0, coneTexture = 0;  // 1/8 per axis
  GLuint gbufferFramebuffer = 0, gbufferTextures[4] = {}, gbufferDepth = 0;
  GLuint reflectionFramebuffer = 0, reflectionTexture = 0;  // 1/2 per axis
  GLuint litFramebuffer = 0, litTexture = 0;
  GLuint environment[11] = {};  // cube maps on units 10-20
  GLuint occlusion = 0;         // 1 x 1 on unit 5
  GLuint auxiliary = 0;         // 1 x 1 on unit 6
  GLuint planet = 0;            // 1 x 1 on unit 31
  GLuint textLayers = 0;        // 1 x 1 x 1 array on units 7 and 30
};

// Builds the program from FullScreenVS and fragmentText (a complete text) and the targets. The
// environment starts black and the occlusion white (nothing occluded).
MarcherRig createMarcherRig(const std::string& fragmentText, int width, int height);
// The same for an assembled stage text of the player.
MarcherRig createMarcherRigForText(int stageText, int width, int height);
void destroyMarcherRig(MarcherRig& rig);

// Every environment level the same colour.
void setEnvironmentColour(MarcherRig& rig, float r, float g, float b);

// Draws one pass mode (1, 2, 5 or 8) into its target with its inputs bound as the scene's
// pipeline binds them; the reflection texture of mode 8 is the raw mode 5 result. The program's
// uniforms are whatever the caller set (the program stays current between calls).
void runMode(MarcherRig& rig, int mode);
void runAllModes(MarcherRig& rig);

// Sets a float, vec2, vec3 or vec4 of the current program by the number of values.
void setUniform(int location, std::initializer_list<float> values);
// Sets the camera uniforms 1-3 to look from one point at another with world y up.
void lookAt(const float from[3], const float at[3]);

// RGBA floats of a colour texture of size w x h, bottom row first.
std::vector<float> readTexture(GLuint texture, int w, int h);

// The locations, the library, every extension and the family pieces named (e.g.
// "marcher/march.glsl"), in that order, as pasted after "#version 430".
std::string libraryWithFamily(const std::vector<std::string>& pieces);

// A small scene on the marcher's hooks, steered by uniforms: shape 300 (0 sphere of radius
// size.x, 1 box of half size size, 2 nothing) at centre 301 with size 302, its colour 306 and
// emission 303 and metallic 307, a floor when 304 > 0.5 (colour 0.3), sky colour 305, and one
// point light of intensity 100 at (0, 10, 0).
extern const char* const marcherTestScene;
// The texts the test scene runs in: every marcher piece that a compute shader can carry (no
// derivatives, no fragment outputs) with the scene after them, and the whole fragment program.
std::string marcherComputePrelude();
std::string marcherTestProgramText();

// Writes an RGBA float picture as a binary PPM (clamped, gamma 2.2) when the environment
// variable MARCHER_PICTURES names a folder; for looking at what a test renders.
void dumpPicture(const std::string& name, const std::vector<float>& rgba, int w, int h,
                 float exposure = 1.0f);
