// preview_status.cpp — the on-screen line over the picture.
#include "tools/show_preview/preview_status.h"

#include <GL/gl.h>

#include "shell/gl_functions.h"
#include "shell/outline_font.h"
#include "shell/show_globals.h"

namespace {

// Paints a band and one or two lines of text over the window with fixed-function OpenGL, in window
// pixels. drawStatusLines sets up the projection, sizes the band by the number of lines and picks
// colours and baselines; drawLine then measures each text and scales it to fit, relying on that
// projection being in place.
constexpr float lineHeight = 26;  // in window pixels
constexpr float glyphHeight = 17;
constexpr float margin = 10;

// One line with its baseline at y, narrowed where its advance would pass the window's edge.
void drawLine(const char* text, float y) {
  float advance = 0;
  // The cast keeps bytes above 127 from becoming negative indices into the glyph table.
  for (const char* c = text; *c; ++c)
    advance += loadingFillFont.glyphMetrics[static_cast<unsigned char>(*c)].cellIncX;
  float room = static_cast<float>(windowWidth) - 2 * margin;
  // The advance is in units of the glyph scale. In a window 1280 wide the room is 1260, so an
  // advance of 100 would need 1700 pixels and is drawn at a width scale of 12.6, with the height
  // still 17.
  float width = advance * glyphHeight > room ? room / advance : glyphHeight;
  glPushMatrix();
  glTranslatef(margin, y, 0);
  // Glyphs are upright in a y-up space.
  glScalef(width, -glyphHeight, 1);
  drawText(loadingFillFont, text, false);
  glPopMatrix();
}

}  // namespace

void drawStatusLines(const char* info, const char* error) {
  glPushAttrib(GL_ALL_ATTRIB_BITS);
  GLint program = 0;
  // The attribute stack does not cover the bound program, so it is read here and bound again at
  // the end.
  glGetIntegerv(GL_CURRENT_PROGRAM, &program);
  gl.glUseProgram(0);
  gl.glBindFramebuffer(GL_FRAMEBUFFER, 0);
  gl.glActiveTexture(GL_TEXTURE0);
  glDisable(GL_TEXTURE_2D);
  glDisable(GL_DEPTH_TEST);
  glDisable(GL_CULL_FACE);
  glDisable(GL_SCISSOR_TEST);
  glViewport(0, 0, windowWidth, windowHeight);
  glMatrixMode(GL_PROJECTION);
  glPushMatrix();
  glLoadIdentity();
  // Window pixels, y growing downwards.
  glOrtho(0, windowWidth, windowHeight, 0, -1, 1);
  glMatrixMode(GL_MODELVIEW);
  glPushMatrix();
  glLoadIdentity();

  const bool withError = error && *error;
  // One line makes a band of 30 pixels and two make 56, so in a window 720 high the top is at 690
  // or 664.
  const float top = static_cast<float>(windowHeight) - lineHeight * (withError ? 2 : 1) - 4;
  glEnable(GL_BLEND);
  glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
  glColor4f(0, 0, 0, 0.7f);
  glBegin(GL_QUADS);
  glVertex2f(0, top);
  glVertex2f(static_cast<float>(windowWidth), top);
  glVertex2f(static_cast<float>(windowWidth), static_cast<float>(windowHeight));
  glVertex2f(0, static_cast<float>(windowHeight));
  glEnd();
  glDisable(GL_BLEND);

  // 13 + 5.95 = 18.95 pixels below the line's top: past the middle, because the letters stand on
  // the baseline.
  const float baseline = 0.5f * lineHeight + 0.35f * glyphHeight;
  glColor3f(0.92f, 0.92f, 0.92f);
  drawLine(info, top + baseline);
  if (withError) {
    glColor3f(1.0f, 0.35f, 0.3f);
    drawLine(error, top + lineHeight + baseline);
  }

  // A pop works on the stack of the current matrix mode, so each mode is selected before its own
  // pop.
  glMatrixMode(GL_MODELVIEW);
  glPopMatrix();
  glMatrixMode(GL_PROJECTION);
  glPopMatrix();
  glMatrixMode(GL_MODELVIEW);
  gl.glUseProgram(static_cast<GLuint>(program));
  glPopAttrib();
}
