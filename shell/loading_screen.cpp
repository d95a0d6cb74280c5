// loading_screen.cpp — the loading screen: progress bar, message line and the frame count.
#include "shell/loading_screen.h"

#include <GL/gl.h>

#include "core/math.h"
#include "data/probe_table.h"
#include "data/show_streams.h"
#include "data/text_layer_table.h"
#include "platform/platform.h"
#include "shell/gl_functions.h"
#include "shell/outline_font.h"
#include "shell/show_globals.h"

namespace {

const char* const loadingMessage = "DELUXE & PREMIUM LOADER DECRUNCHES WHILE CHEWING ON A LEEK...";

constexpr int barSegments = 115;

// When the last picture was presented and the render size it was letterboxed for: a redraw of
// a long step shows that picture again, even while a probe capture has the render size at 512.
uint64_t lastPresented = 0;
int shownWidth = 0, shownHeight = 0;

// The first second of black: the load steps go on behind it, and the pictures of the steps that
// end in it wait for it to end, to be presented then one after another in order.
constexpr uint64_t blackMilliseconds = 1000;
bool blackHeld = false;
uint64_t blackShownAt = 0;
uint32_t heldPictures = 0;  // the counted pictures waiting: the steps before loadStep

void drawProgressAt(uint32_t step, uint32_t total, int width, int height);

// Every waiting message; a quit (Escape posts it) ends the process here, with no cleanup.
void handleWaitingMessages() {
  PlatformMessage message = {};
  while (platformPeekMessage(&message)) {
    if (message.kind == platformMessageQuit) platformExitProcess(0);
    platformDispatchMessage(message);
  }
}

void clearAndSwap() {
  glClearColor(0, 0, 0, 1);
  glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
  platformSwapBuffers(deviceContext);
}

// Presents the pictures of the last `count` counted steps, in order, at the render size they
// were counted at.
void presentPictures(uint32_t count) {
  for (uint32_t step = loadStep - count; step < loadStep; ++step) {
    drawProgressAt(step, loadingTotal, shownWidth, shownHeight);
    platformSwapBuffers(deviceContext);
  }
  lastPresented = platformMilliseconds();
}

// Whether the black second is still up; once it is over, the held pictures are owed.
bool blackStillUp() {
  if (blackHeld && platformMilliseconds() - blackShownAt >= blackMilliseconds) blackHeld = false;
  return blackHeld;
}

}  // namespace

uint32_t loadStep = 0;
bool firstLoadingFrame = true;

uint32_t computeLoadingTotal() {
  // The node count N is the first 16-bit entry of the record stream.
  uint32_t nodeCount = 0;
  if (builtinRecordStreamBytes >= 2) nodeCount = builtinRecordStream[0] | builtinRecordStream[1] << 8;
  return loadingTotalFor(nodeCount);
}

uint32_t loadingTotalFor(uint32_t nodeCount) {
  // The first frame and one per program (41), one per node setup, text layer, probe build and
  // node warm-up.
  return 41 + nodeCount + textLayerTable.count + probeTableCount + nodeCount;
}

bool loadingHolds = true;
uint32_t loadingRedrawMilliseconds = 250;
void (*loadingProgress)(uint32_t step, uint32_t total) = nullptr;

uint32_t loadingTotal = computeLoadingTotal();

void drawBarSegment(float halfWidth, float halfHeight, float centreX, float centreY, float fill) {
  float left = centreX - halfWidth;
  float right = left + 2 * halfWidth * fill;
  glBegin(GL_QUADS);
  glVertex2f(left, centreY - halfHeight);
  glVertex2f(right, centreY - halfHeight);
  glVertex2f(right, centreY + halfHeight);
  glVertex2f(left, centreY + halfHeight);
  glEnd();
}

void drawProgress(uint32_t step, uint32_t total) { drawProgressAt(step, total, renderWidth, renderHeight); }

namespace {

void drawProgressAt(uint32_t step, uint32_t total, int width, int height) {
  float fraction = static_cast<float>(step) / static_cast<float>(total);
  gl.glUseProgram(0);
  glPushMatrix();
  glClearColor(0, 0, 0, 1);
  glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
  // Letterboxed: the picture keeps the render size, centred vertically in the window.
  glViewport(0, (windowHeight - height) / 2, width, height);
  gl.glActiveTexture(GL_TEXTURE0);
  glBindTexture(GL_TEXTURE_2D, 0);
  glDisable(GL_TEXTURE_2D);
  glMatrixMode(GL_PROJECTION);
  glLoadIdentity();
  glMatrixMode(GL_MODELVIEW);
  glLoadIdentity();
  glLineWidth(1);
  // 1280 units across and y growing downwards.
  glOrtho(0, 1280, 1280.0 * height / width, 0, 0, 1000);

  for (int i = 0; i < barSegments; ++i) {
    float h = static_cast<float>(i) / barSegments;
    // 3.1459 rather than pi: the curve does not quite come back down at the right end.
    float brightness = 0.25f * mathSin(3.1459f * h) + 0.75f;
    if (h > fraction) brightness = 0;
    glColor3f(brightness, brightness, brightness);
    // 14 units wide at a spacing of 7: each segment covers the right half of the one before.
    drawBarSegment(7, 7, 251 + 7.0f * i, 356, 1);
  }

  glColor3f(0.01f, 0.01f, 0.01f);
  glTranslatef(410, 362, 0);
  // Glyphs are 19 units high and upright in the y-down space.
  glScalef(19, -19, 1);
  glEnable(GL_BLEND);
  glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
  glEnable(GL_LINE_SMOOTH);
  // Antialiased outlines first, then the filled glyphs over them.
  drawText(loadingOutlineFont, loadingMessage, false);
  glDisable(GL_BLEND);
  drawText(loadingFillFont, loadingMessage, false);
  glPopMatrix();
}

}  // namespace

void loadingFrame() {
  if (firstLoadingFrame) {
    firstLoadingFrame = false;
    clearAndSwap();
    // The black stays up for a second, but the steps need not wait for it.
    blackHeld = loadingHolds;
    blackShownAt = platformMilliseconds();
    heldPictures = 0;
  }
  handleWaitingMessages();
  loadStep += 1;
  shownWidth = renderWidth;
  shownHeight = renderHeight;
  if (blackStillUp()) {
    if (loadStep < loadingTotal) {
      heldPictures += 1;
      if (loadingProgress) loadingProgress(loadStep, loadingTotal);
      return;
    }
    // Start-up ends inside the black second: it still lasts the second (which may have ended
    // since it was looked at).
    const uint64_t shown = platformMilliseconds() - blackShownAt;
    if (shown < blackMilliseconds) platformSleep(static_cast<uint32_t>(blackMilliseconds - shown));
    blackHeld = false;
  }
  presentPictures(heldPictures + 1);
  heldPictures = 0;
  if (loadingProgress) loadingProgress(loadStep, loadingTotal);
  // Equality, so frames beyond the count do not pause again.
  if (loadStep == loadingTotal) {
    if (loadingHolds) platformSleep(1000);
    for (int i = 0; i < 8; ++i) clearAndSwap();
  }
}

void loadingKeepAlive() {
  // Nothing to show again before the first picture or once the closing black frames are up.
  if (loadStep == 0 || loadStep >= loadingTotal) return;
  // Behind the black second nothing is shown (a quit still ends the process); after it, the
  // pictures held for it are.
  if (blackStillUp()) {
    handleWaitingMessages();
    return;
  }
  if (heldPictures == 0 && platformMilliseconds() - lastPresented < loadingRedrawMilliseconds) return;
  handleWaitingMessages();
  // The redraw may fall between any two passes of a frame, so everything it changes goes back
  // as it was: the attribute stacks hold enables, blending, masks, viewport, colour, line width,
  // the matrix mode and every unit's bindings; the rest is saved here.
  GLint program = 0, drawFramebuffer = 0, readFramebuffer = 0, vertexArray = 0;
  glGetIntegerv(GL_CURRENT_PROGRAM, &program);
  glGetIntegerv(GL_DRAW_FRAMEBUFFER_BINDING, &drawFramebuffer);
  glGetIntegerv(GL_READ_FRAMEBUFFER_BINDING, &readFramebuffer);
  glGetIntegerv(GL_VERTEX_ARRAY_BINDING, &vertexArray);
  glPushAttrib(GL_ALL_ATTRIB_BITS);
  glPushClientAttrib(GL_CLIENT_ALL_ATTRIB_BITS);
  GLint matrixMode = 0;
  glGetIntegerv(GL_MATRIX_MODE, &matrixMode);
  glMatrixMode(GL_PROJECTION);
  glPushMatrix();
  glMatrixMode(GL_MODELVIEW);
  glPushMatrix();

  gl.glBindFramebuffer(GL_FRAMEBUFFER, 0);
  gl.glBindVertexArray(0);
  // A pass may leave blending, tests and masks on that would change or hide the bar.
  glDisable(GL_BLEND);
  glDisable(GL_DEPTH_TEST);
  glDisable(GL_SCISSOR_TEST);
  glDisable(GL_STENCIL_TEST);
  glDisable(GL_CULL_FACE);
  glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
  glDepthMask(GL_TRUE);
  glPolygonMode(GL_FRONT_AND_BACK, GL_FILL);
  presentPictures(heldPictures > 0 ? heldPictures : 1);
  heldPictures = 0;

  glMatrixMode(GL_PROJECTION);
  glPopMatrix();
  glMatrixMode(GL_MODELVIEW);
  glPopMatrix();
  glMatrixMode(static_cast<GLenum>(matrixMode));
  // The caller's framebuffer first: popping the colour attributes sets the draw buffers of the
  // framebuffer then bound.
  gl.glBindFramebuffer(GL_DRAW_FRAMEBUFFER, static_cast<GLuint>(drawFramebuffer));
  gl.glBindFramebuffer(GL_READ_FRAMEBUFFER, static_cast<GLuint>(readFramebuffer));
  glPopClientAttrib();
  glPopAttrib();
  gl.glBindVertexArray(static_cast<GLuint>(vertexArray));
  gl.glUseProgram(static_cast<GLuint>(program));
}
