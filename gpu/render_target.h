// render_target.h — off-screen drawing surfaces: a framebuffer object with one to sixteen
// colour textures and an optional depth texture, whose binding nests.
#pragma once

#include <GL/gl.h>

#include <cstdint>

constexpr int maxColourTextures = 16;

struct Framebuffer {
  // Whether this object believes its framebuffer is bound to GL_FRAMEBUFFER. Only its own
  // bind and unbind change it, so a framebuffer rebound by someone else still counts as bound.
  bool bound = false;
  GLuint name = 0;
};

void create(Framebuffer& framebuffer);
void bind(Framebuffer& framebuffer);    // no GL call when already marked bound
void unbind(Framebuffer& framebuffer);  // binds framebuffer 0; no GL call when not marked bound
// Acts on whatever framebuffer is bound: the caller binds first.
void attach(Framebuffer& framebuffer, GLenum attachment, GLenum textureTarget, GLuint texture, int level);
bool isComplete(const Framebuffer& framebuffer);  // tests the bound framebuffer
void destroy(Framebuffer& framebuffer);

struct RenderTarget {
  int32_t savedFramebuffer = 0;  // GL_FRAMEBUFFER_BINDING read by bind, rebound by unbind
  bool floatFormat = false;      // GL_RGBA16F + GL_DEPTH_COMPONENT32F, else GL_RGBA8 + GL_DEPTH_COMPONENT24
  bool hasDepth = false;
  Framebuffer framebuffer;
  GLuint depthTexture = 0;  // 0 without depth
  // The target's outputs in attachment order; attachColour never changes them.
  GLuint colourTextures[maxColourTextures] = {};
  int32_t savedViewport[4] = {};  // GL_VIEWPORT read by bind, restored by unbind
  int32_t level = 0;              // mip level the colour textures are attached at
  int32_t width = 0, height = 0;  // level 0
  int32_t colourCount = 0;        // 1 to maxColourTextures
};

// Creates the framebuffer and textures (level 0 only, cleared to transparent black and depth 1)
// and leaves framebuffer 0 bound; the textures are edited on unit 0, and the active unit and
// unit 0's GL_TEXTURE_2D binding are as the caller left them. A colour count outside 1..16 or a
// framebuffer the driver calls incomplete stops the player with a message naming the size,
// formats and status.
void create(RenderTarget& target, int width, int height, int colourCount, bool floatFormat, bool hasDepth);
// Deletes the textures and the framebuffer; a heap-held target is freed by its owner after this.
void destroy(RenderTarget& target);

// Makes the target the draw target at its current level, with the viewport of that level, and
// remembers the framebuffer and viewport to return to. Pair every bind with one unbind.
void bind(RenderTarget& target);
// Returns to the framebuffer and viewport that were current at bind.
void unbind(RenderTarget& target);

// New level-0 size while unbound, cleared as at creation; the same size makes no GL call.
// Texture names, parameters, attachments and level stay, so inputs handed to other passes
// remain valid. Levels above 0 are not re-specified. The texture bindings and the framebuffer
// bindings stay as they were.
void resize(RenderTarget& target, int width, int height);

// While bound: draw into mip level n of every colour texture while sampling only level n - 1
// of them (n = 0 makes levels 0..levelCount - 1 samplable again, with trilinear filtering).
// Leaves texture units 0..colourCount - 1 bound to the colour textures. The levels must exist.
void selectLevel(RenderTarget& target, int n, int levelCount);

// While bound: puts level 0 of a 2D texture at GL_COLOR_ATTACHMENT0 + index; colourTexture
// still returns the texture created for that slot.
void attachColour(RenderTarget& target, int index, GLuint texture);

// glActiveTexture(unit) (GL_TEXTURE0 + n), then binds colour texture index to GL_TEXTURE_2D.
// Allowed at any time, including while the target is bound and drawing into another level.
void bindColour(const RenderTarget& target, GLenum unit, int index = 0);

GLuint colourTexture(const RenderTarget& target, int index);  // index outside the count: stop
int colourCount(const RenderTarget& target);
