// render_target.cpp — creation, nesting binds, resizing and mip-level selection of render targets.
#include "gpu/render_target.h"

#include "core/fatal.h"
#include "core/memory.h"
#include "shell/gl_functions.h"

namespace {

// One row per format: the first three fields are the format arguments specifyLevel0 hands to
// glTexImage2D, and name serves only the message about an incomplete framebuffer.
struct TargetFormat {
  GLint internalFormat;
  GLenum uploadFormat;
  GLenum uploadType;
  const char* name;
};

// Indexed by floatFormat:                  internal format           upload format        type
const TargetFormat colourFormats[2] = {{GL_RGBA8, GL_RGBA, GL_UNSIGNED_BYTE, "GL_RGBA8"},
                                       {GL_RGBA16F, GL_RGBA, GL_FLOAT, "GL_RGBA16F"}};
const TargetFormat depthFormats[2] = {
    {GL_DEPTH_COMPONENT24, GL_DEPTH_COMPONENT, GL_UNSIGNED_BYTE, "GL_DEPTH_COMPONENT24"},
    {GL_DEPTH_COMPONENT32F, GL_DEPTH_COMPONENT, GL_FLOAT, "GL_DEPTH_COMPONENT32F"}};

// The texture binding a target's creation and resizing edit through: unit 0's GL_TEXTURE_2D,
// whatever unit the caller left active; both are put back after.
struct EditBinding {
  GLint activeUnit = GL_TEXTURE0;
  GLint unitZeroTexture = 0;
};

// The active unit is read before the switch to unit 0, and unit 0's texture after it, because
// GL_TEXTURE_BINDING_2D reports the binding of whichever unit is active. Pair each call with
// endTextureEdits, and leave unit 0 active in between.
EditBinding beginTextureEdits() {
  EditBinding saved;
  glGetIntegerv(GL_ACTIVE_TEXTURE, &saved.activeUnit);
  gl.glActiveTexture(GL_TEXTURE0);
  glGetIntegerv(GL_TEXTURE_BINDING_2D, &saved.unitZeroTexture);
  return saved;
}

// Runs while unit 0 is still active, so the saved texture returns to unit 0 before the caller's
// unit is made active again; the other order would bind it to the caller's unit.
void endTextureEdits(const EditBinding& saved) {
  glBindTexture(GL_TEXTURE_2D, static_cast<GLuint>(saved.unitZeroTexture));
  gl.glActiveTexture(static_cast<GLenum>(saved.activeUnit));
}

// Gives the bound texture's level 0 new storage of this size. The null pointer means no pixels are
// uploaded, so the contents are undefined until clearStorage runs.
void specifyLevel0(const TargetFormat& format, int width, int height) {
  glTexImage2D(GL_TEXTURE_2D, 0, format.internalFormat, width, height, 0, format.uploadFormat,
               format.uploadType, nullptr);
}

// The texture is bound to GL_TEXTURE_2D.
void setTargetTextureParameters() {
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
  // GL's default minifying filter needs mipmaps; GL_LINEAR lets a texture with only level 0 be
  // sampled. selectLevel changes this for colour textures once their levels are in use.
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_R, GL_MIRRORED_REPEAT);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_MIRRORED_REPEAT);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_MIRRORED_REPEAT);
}

// Size of mip level n as the driver derives it: truncated toward zero, but never below one
// pixel, so that the 1-pixel side of a small level is still drawn.
int levelSize(int size, int n) {
  // The test on n keeps the shift inside an int: 1 << 30 is the largest power of two it holds. A
  // side of 1080 gives 1080 / 8 = 135 at level 3, and 1080 / 2048 = 0 at level 11, which the next
  // line raises to 1.
  int truncated = n < 31 ? size / (1 << n) : 0;
  return truncated > 1 ? truncated : 1;
}

void setLevelViewport(const RenderTarget& target, int n) {
  glViewport(0, 0, levelSize(target.width, n), levelSize(target.height, n));
}

const char* framebufferStatusName(GLenum status) {
  switch (status) {
    case GL_FRAMEBUFFER_UNDEFINED:
      return "GL_FRAMEBUFFER_UNDEFINED";
    case GL_FRAMEBUFFER_INCOMPLETE_ATTACHMENT:
      return "GL_FRAMEBUFFER_INCOMPLETE_ATTACHMENT";
    case GL_FRAMEBUFFER_INCOMPLETE_MISSING_ATTACHMENT:
      return "GL_FRAMEBUFFER_INCOMPLETE_MISSING_ATTACHMENT";
    case GL_FRAMEBUFFER_INCOMPLETE_DRAW_BUFFER:
      return "GL_FRAMEBUFFER_INCOMPLETE_DRAW_BUFFER";
    case GL_FRAMEBUFFER_INCOMPLETE_READ_BUFFER:
      return "GL_FRAMEBUFFER_INCOMPLETE_READ_BUFFER";
    case GL_FRAMEBUFFER_UNSUPPORTED:
      return "GL_FRAMEBUFFER_UNSUPPORTED";
    case GL_FRAMEBUFFER_INCOMPLETE_MULTISAMPLE:
      return "GL_FRAMEBUFFER_INCOMPLETE_MULTISAMPLE";
    case GL_FRAMEBUFFER_INCOMPLETE_LAYER_TARGETS:
      return "GL_FRAMEBUFFER_INCOMPLETE_LAYER_TARGETS";
    default:
      return "an unknown status";
  }
}

// New storage holds whatever the memory held (llvmpipe reads depth 0 after a resize), and a pass
// that reads what nobody drew this frame, such as depth where nothing was depth-tested, would
// carry it into the picture: colour becomes transparent black and depth the far plane. Clears
// level 0, whatever level the colour textures are attached at, through GL_DRAW_FRAMEBUFFER, so
// that the read binding stays, and puts back every value it sets.
void clearStorage(const RenderTarget& target) {
  // The scissor state is read here because glClear obeys the scissor test and the write masks;
  // left as the caller had them, they could keep part of the storage from being cleared.
  GLint drawFramebuffer = 0, scissor = glIsEnabled(GL_SCISSOR_TEST);
  GLfloat colour[4] = {}, depth = 1;
  GLboolean colourMask[4] = {}, depthMask = GL_TRUE;
  glGetIntegerv(GL_DRAW_FRAMEBUFFER_BINDING, &drawFramebuffer);
  glGetFloatv(GL_COLOR_CLEAR_VALUE, colour);
  glGetFloatv(GL_DEPTH_CLEAR_VALUE, &depth);
  glGetBooleanv(GL_COLOR_WRITEMASK, colourMask);
  glGetBooleanv(GL_DEPTH_WRITEMASK, &depthMask);
  // Binds by the raw GL call rather than through bind, so the framebuffer's bound flag is
  // untouched and still agrees with the binding restored at the end.
  gl.glBindFramebuffer(GL_DRAW_FRAMEBUFFER, target.framebuffer.name);
  auto attachLevel = [&target](int level) {
    for (int i = 0; i < target.colourCount; ++i)
      gl.glFramebufferTexture2D(GL_DRAW_FRAMEBUFFER, GL_COLOR_ATTACHMENT0 + i, GL_TEXTURE_2D,
                                target.colourTextures[i], level);
  };
  // With level n attached, the clear would land on that level and miss the new level 0. Only
  // colour needs this, since depth stays attached at level 0.
  if (target.level != 0) attachLevel(0);
  glDisable(GL_SCISSOR_TEST);
  glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
  glDepthMask(GL_TRUE);
  glClearColor(0, 0, 0, 0);
  glClearDepth(1);
  glClear(GL_COLOR_BUFFER_BIT | (target.hasDepth ? GL_DEPTH_BUFFER_BIT : 0));
  // Puts the level chosen by selectLevel back, so that resizing a target in the middle of a mip
  // chain does not change where the next draw goes.
  if (target.level != 0) attachLevel(target.level);
  glClearColor(colour[0], colour[1], colour[2], colour[3]);
  glClearDepth(depth);
  glColorMask(colourMask[0], colourMask[1], colourMask[2], colourMask[3]);
  glDepthMask(depthMask);
  if (scissor) glEnable(GL_SCISSOR_TEST);
  gl.glBindFramebuffer(GL_DRAW_FRAMEBUFFER, static_cast<GLuint>(drawFramebuffer));
}

// The limit is the target's own colourCount, not maxColourTextures: slots past it hold no texture
// made for this target.
void checkIndex(const RenderTarget& target, int index, const char* operation) {
  if (index < 0 || index >= target.colourCount) {
    fatalStop("%s: colour texture %d of a %dx%d render target with %d colour textures", operation, index,
              target.width, target.height, target.colourCount);
  }
}

}  // namespace

void create(Framebuffer& framebuffer) {
  gl.glGenFramebuffers(1, &framebuffer.name);
  framebuffer.bound = false;
}

// The flag spares a repeated GL call, but it knows only of this framebuffer. If another one is
// bound in between, the flag stays true and this returns without binding, so uses have to nest and
// each has to be undone.
void bind(Framebuffer& framebuffer) {
  if (framebuffer.bound) return;
  gl.glBindFramebuffer(GL_FRAMEBUFFER, framebuffer.name);
  framebuffer.bound = true;
}

void unbind(Framebuffer& framebuffer) {
  if (!framebuffer.bound) return;
  gl.glBindFramebuffer(GL_FRAMEBUFFER, 0);
  framebuffer.bound = false;
}

// The Framebuffer argument is not consulted: the texture goes to whatever is bound to
// GL_FRAMEBUFFER, so bind the intended one first.
void attach(Framebuffer&, GLenum attachment, GLenum textureTarget, GLuint texture, int level) {
  gl.glFramebufferTexture2D(GL_FRAMEBUFFER, attachment, textureTarget, texture, level);
}

bool isComplete(const Framebuffer&) {
  return gl.glCheckFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE;
}

// Unbinding first also clears the flag. The name becomes 0, which glDeleteFramebuffers ignores, so
// a second destroy deletes nothing.
void destroy(Framebuffer& framebuffer) {
  unbind(framebuffer);
  gl.glDeleteFramebuffers(1, &framebuffer.name);
  framebuffer.name = 0;
}

// Textures come first, then the attachments, the completeness check and last the clear, which
// needs a complete framebuffer. GL_FRAMEBUFFER is left at 0 rather than at what the caller had
// bound, while the texture bindings are put back.
void create(RenderTarget& target, int width, int height, int colourCount, bool floatFormat, bool hasDepth) {
  if (colourCount < 1 || colourCount > maxColourTextures) {
    fatalStop("render target %dx%d: %d colour textures asked for, 1 to %d allowed", width, height,
              colourCount, maxColourTextures);
  }
  // The bool is the index: false picks row 0 (GL_RGBA8 with 24-bit depth), true row 1 (GL_RGBA16F
  // with 32-bit float depth), so colour and depth precision change together.
  const TargetFormat& colourFormat = colourFormats[floatFormat];
  const TargetFormat& depthFormat = depthFormats[floatFormat];

  target.floatFormat = floatFormat;
  target.hasDepth = hasDepth;
  create(target.framebuffer);
  target.level = 0;
  target.width = width;
  target.height = height;
  target.colourCount = colourCount;
  auto* drawBuffers = static_cast<GLenum*>(memAlloc(sizeof(GLenum) * static_cast<size_t>(colourCount)));

  const EditBinding saved = beginTextureEdits();
  glGenTextures(colourCount, target.colourTextures);
  for (int i = 0; i < colourCount; ++i) {
    glBindTexture(GL_TEXTURE_2D, target.colourTextures[i]);
    setTargetTextureParameters();
    specifyLevel0(colourFormat, width, height);
  }
  // Stays 0 without depth, which is how destroy knows there is nothing to delete.
  target.depthTexture = 0;
  if (hasDepth) {
    glGenTextures(1, &target.depthTexture);
    glBindTexture(GL_TEXTURE_2D, target.depthTexture);
    setTargetTextureParameters();
    // Samples as plain depth values rather than as a comparison.
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_COMPARE_MODE, GL_NONE);
    specifyLevel0(depthFormat, width, height);
  }
  endTextureEdits(saved);

  bind(target.framebuffer);
  for (int i = 0; i < colourCount; ++i) {
    attach(target.framebuffer, GL_COLOR_ATTACHMENT0 + i, GL_TEXTURE_2D, target.colourTextures[i], 0);
    drawBuffers[i] = GL_COLOR_ATTACHMENT0 + i;
  }
  if (hasDepth) attach(target.framebuffer, GL_DEPTH_ATTACHMENT, GL_TEXTURE_2D, target.depthTexture, 0);
  // Without this list only colour attachment 0 would receive fragment output. GL keeps it in the
  // framebuffer object, so setting it once here also serves later binds and the clear in
  // clearStorage.
  gl.glDrawBuffers(colourCount, drawBuffers);

  GLenum status = gl.glCheckFramebufferStatus(GL_FRAMEBUFFER);
  if (status != GL_FRAMEBUFFER_COMPLETE) {
    fatalStop("render target %dx%d with %d %s colour texture%s%s%s is incomplete: %s (0x%04X)", width, height,
              colourCount, colourFormat.name, colourCount == 1 ? "" : "s", hasDepth ? " and " : "",
              hasDepth ? depthFormat.name : "", framebufferStatusName(status), status);
  }
  unbind(target.framebuffer);
  clearStorage(target);
  memFree(drawBuffers);
}

void destroy(RenderTarget& target) {
  if (target.depthTexture != 0) glDeleteTextures(1, &target.depthTexture);
  glDeleteTextures(target.colourCount, target.colourTextures);
  destroy(target.framebuffer);
  target.depthTexture = 0;
  for (GLuint& texture : target.colourTextures) texture = 0;
}

// Saves the framebuffer and viewport in the target itself, so different targets can nest: bind A,
// bind B, unbind B returns to A. Each target has one slot, so binding it again before its unbind
// would overwrite the outer values with its own.
void bind(RenderTarget& target) {
  glGetIntegerv(GL_FRAMEBUFFER_BINDING, &target.savedFramebuffer);
  glGetIntegerv(GL_VIEWPORT, target.savedViewport);
  setLevelViewport(target, target.level);
  bind(target.framebuffer);
}

void unbind(RenderTarget& target) {
  unbind(target.framebuffer);
  glViewport(target.savedViewport[0], target.savedViewport[1], target.savedViewport[2],
             target.savedViewport[3]);
  // The inner unbind has just bound 0, so the saved framebuffer has to be bound after it.
  gl.glBindFramebuffer(GL_FRAMEBUFFER, static_cast<GLuint>(target.savedFramebuffer));
}

// An unchanged size returns early and keeps the picture; any other size discards it. The texture
// names stay the same, so attachments and names handed out by colourTexture remain valid. The
// viewport is not touched here; bind and selectLevel set it from the new size.
void resize(RenderTarget& target, int width, int height) {
  if (width == target.width && height == target.height) return;
  target.width = width;
  target.height = height;
  const EditBinding saved = beginTextureEdits();
  for (int i = 0; i < target.colourCount; ++i) {
    glBindTexture(GL_TEXTURE_2D, target.colourTextures[i]);
    specifyLevel0(colourFormats[target.floatFormat], width, height);
  }
  if (target.hasDepth) {
    glBindTexture(GL_TEXTURE_2D, target.depthTexture);
    specifyLevel0(depthFormats[target.floatFormat], width, height);
  }
  endTextureEdits(saved);
  clearStorage(target);
}

// Prepares drawing into level n while sampling level n - 1. For 256x128 and three levels, n = 1
// samples level 0 and draws 128x64, n = 2 samples level 1 and draws 64x32, and n = 0 opens levels
// 0 to 2 for sampling again. The target has to be bound, and level n needs storage already, as
// none is allocated here. Colour texture i is left bound to unit i, with the last of these units
// active.
void selectLevel(RenderTarget& target, int n, int levelCount) {
  if (n < 0) fatalStop("selectLevel: level %d of a %dx%d render target", n, target.width, target.height);
  for (int i = 0; i < target.colourCount; ++i) {
    gl.glActiveTexture(GL_TEXTURE0 + i);
    glBindTexture(GL_TEXTURE_2D, target.colourTextures[i]);
    if (n > 0) {
      // A shader sampling this texture sees only the level below the one being written.
      glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_BASE_LEVEL, n - 1);
      glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAX_LEVEL, n - 1);
    } else {
      glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_BASE_LEVEL, 0);
      glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAX_LEVEL, levelCount - 1);
      // Creation set a filter that reads only the base level; this one blends between levels, so
      // the finished chain is used.
      glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR_MIPMAP_LINEAR);
    }
    attach(target.framebuffer, GL_COLOR_ATTACHMENT0 + i, GL_TEXTURE_2D, target.colourTextures[i], n);
  }
  // Remembered for bind, which sizes the viewport by it, and for clearStorage, which attaches this
  // level again.
  target.level = n;
  setLevelViewport(target, n);
}

// Changes only the attachment of the bound framebuffer. colourTextures keeps the target's own
// texture, so bindColour and colourTexture still give that one, selectLevel attaches it again, and
// destroy does not delete the texture passed in.
void attachColour(RenderTarget& target, int index, GLuint texture) {
  attach(target.framebuffer, GL_COLOR_ATTACHMENT0 + index, GL_TEXTURE_2D, texture, 0);
}

// The unit is the GL enum, such as GL_TEXTURE0 + 2, not a bare number, and it stays active
// afterwards.
void bindColour(const RenderTarget& target, GLenum unit, int index) {
  checkIndex(target, index, "bindColour");
  gl.glActiveTexture(unit);
  glBindTexture(GL_TEXTURE_2D, target.colourTextures[index]);
}

// The target still owns the texture: the name is good until destroy deletes it.
GLuint colourTexture(const RenderTarget& target, int index) {
  checkIndex(target, index, "colourTexture");
  return target.colourTextures[index];
}

int colourCount(const RenderTarget& target) { return target.colourCount; }
