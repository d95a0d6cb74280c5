// frame_readback.h — reading finished frames back through two pixel-pack buffers, so that the
// copy of one frame overlaps the rendering of the next instead of stalling it.
#pragma once

#include <GL/gl.h>

#include <cstdint>
#include <functional>
#include <vector>

// A frame as read back: RGBA8, bottom row first (as OpenGL gives it).
struct FrameImage {
  int64_t number = 0;  // frame of the range, or index of the still
  double beat = 0;
  int width = 0, height = 0;
  std::vector<uint8_t> rgba;
};

using FrameDelivery = std::function<void(FrameImage&& image)>;

struct FrameReadback {
  GLuint buffers[2] = {};
  bool pending[2] = {};  // a read into the buffer has been started and not delivered
  int64_t numbers[2] = {};
  double beats[2] = {};
  int next = 0;  // the buffer the next read goes into
  int width = 0, height = 0;
};

void createFrameReadback(FrameReadback& readback, int width, int height);
void destroyFrameReadback(FrameReadback& readback);
// Starts reading the default framebuffer into one buffer, then delivers the frame read into the
// other one before (if any): each frame is mapped one read later, when its copy is done.
void readFrame(FrameReadback& readback, int64_t number, double beat, const FrameDelivery& deliver);
// Delivers every frame still in a buffer, oldest first.
void flushFrames(FrameReadback& readback, const FrameDelivery& deliver);
