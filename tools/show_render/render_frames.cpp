// render_frames.cpp — one dispatch per planned frame into the off-screen framebuffer.
#include "tools/show_render/render_frames.h"

#include <GL/gl.h>

#include <algorithm>

#include "engine/dispatch.h"
#include "engine/node.h"
#include "platform/platform.h"
#include "player/start_up.h"
#include "shell/gl_functions.h"
#include "shell/show_globals.h"
#include "tools/show_render/render_profile.h"

namespace {

// What nothing draws on is black, so that a frame never shows what an earlier one left behind.
void clearWindow() {
  const GLfloat black[4] = {0, 0, 0, 1};
  GLboolean scissor = glIsEnabled(GL_SCISSOR_TEST);
  glDisable(GL_SCISSOR_TEST);
  gl.glBindFramebuffer(GL_DRAW_FRAMEBUFFER, 0);
  gl.glClearBufferfv(GL_COLOR, 0, black);
  if (scissor) glEnable(GL_SCISSOR_TEST);
}

// The end node ends the player's process; off-line the show has simply ended: the frame stays
// black and the timeline does not move on.
bool reachesTheEnd(float t) {
  Node* node = chooseNode(t);
  return node && node->endsShow;
}

}  // namespace

int64_t renderFrames(const RenderLoop& loop) {
  FrameReadback readback;
  createFrameReadback(readback, renderWidth, renderHeight);
  int64_t delivered = 0;
  FrameDelivery count = [&](FrameImage&& image) {
    delivered += 1;
    loop.deliver(std::move(image));
    if (loop.progress) loop.progress(delivered, loop.progressContext);
  };
  lastActiveNode = nullptr;
  previousShowTime = 0.0f;
  bool startOfStill = true;
  for (const PlannedFrame& frame : *loop.frames) {
    if (loop.stop && loop.stop->load()) break;
    if (loop.freshAtEachStill && startOfStill) {
      lastActiveNode = nullptr;
      previousShowTime = 0.0f;
    }
    startOfStill = frame.kept;
    bool timed = loop.profile && frame.kept;
    if (timed) beginFrameProfile(*loop.profile, frame.number, frame.beat);
    clearWindow();
    frameIndex = frame.frameIndex;
    float t = static_cast<float>(frame.beat);
    if (!reachesTheEnd(t)) playFrame(t);
    if (timed) endFrameProfile(*loop.profile);
    if (frame.kept) readFrame(readback, frame.number, frame.beat, count);
    if (frame.kept && loop.nodesDrawn && lastActiveNode &&
        std::find(loop.nodesDrawn->begin(), loop.nodesDrawn->end(), lastActiveNode) ==
            loop.nodesDrawn->end()) {
      loop.nodesDrawn->push_back(lastActiveNode);
    }
    platformSwapBuffers(deviceContext);
  }
  flushFrames(readback, count);
  destroyFrameReadback(readback);
  return delivered;
}
