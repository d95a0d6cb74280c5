// gl_state.h — queries of framebuffer, viewport and texture state for the GL tests.
#pragma once

#include <GL/gl.h>

#include <array>
#include <vector>

struct Viewport {
  int x, y, width, height;
  bool operator==(const Viewport&) const = default;
};

// Creates (once) and makes current the test context with a size x size window, and returns to
// the window: framebuffer 0, the full viewport, texture unit 0 active.
void startAtWindow(int size);

GLuint boundFramebuffer();  // GL_FRAMEBUFFER_BINDING
Viewport currentViewport();
GLuint boundTexture2D();  // on the active unit
GLint activeTextureUnit();

// Binds the texture to GL_TEXTURE_2D on the active unit and reads one of its parameters.
GLint textureParameter(GLuint texture, GLenum name);
GLint textureLevelParameter(GLuint texture, int level, GLenum name);

// Attachment parameter of the framebuffer bound to GL_FRAMEBUFFER.
GLint attachmentParameter(GLenum attachment, GLenum name);

// RGBA floats of one texel of a 2D texture level, read with glGetTexImage.
std::array<float, 4> texel(GLuint texture, int level, int x, int y);

// A framebuffer object with the given texture (2D, or a cube-map face) at colour attachment 0,
// bound to GL_FRAMEBUFFER.
GLuint bindFramebufferWith(GLenum textureTarget, GLuint texture);
void deleteFramebuffer(GLuint framebuffer);

void clearColour(float r, float g, float b, float a);  // glClearColor + glClear of colour
