// frame_readback.cpp — the two pixel-pack buffers and their ping-pong.
#include "tools/show_render/frame_readback.h"

#include <cstring>

#include "shell/gl_functions.h"

namespace {

// Copies finished frames out of the default framebuffer through two buffers used in turn.
// readFrame starts a copy into one and delivers what the other holds, so a frame comes out one
// read after its own. createFrameReadback must run before the first read, and flushFrames after
// the last one, to deliver what is still pending.
size_t frameBytes(const FrameReadback& readback) {
  return static_cast<size_t>(readback.width) * static_cast<size_t>(readback.height) * 4;
}

void deliverBuffer(FrameReadback& readback, int i, const FrameDelivery& deliver) {
  if (!readback.pending[i]) return;
  // Cleared first, so that a later read or flush does not deliver the same frame again.
  readback.pending[i] = false;
  FrameImage image;
  image.number = readback.numbers[i];
  image.beat = readback.beats[i];
  image.width = readback.width;
  image.height = readback.height;
  image.rgba.resize(frameBytes(readback));
  gl.glBindBuffer(GL_PIXEL_PACK_BUFFER, readback.buffers[i]);
  const void* mapped = gl.glMapBufferRange(GL_PIXEL_PACK_BUFFER, 0,
                                           static_cast<GLsizeiptr>(image.rgba.size()), GL_MAP_READ_BIT);
  if (mapped) std::memcpy(image.rgba.data(), mapped, image.rgba.size());
  gl.glUnmapBuffer(GL_PIXEL_PACK_BUFFER);
  gl.glBindBuffer(GL_PIXEL_PACK_BUFFER, 0);
  deliver(std::move(image));
}

}  // namespace

void createFrameReadback(FrameReadback& readback, int width, int height) {
  readback.width = width;
  readback.height = height;
  gl.glGenBuffers(2, readback.buffers);
  for (GLuint buffer : readback.buffers) {
    gl.glBindBuffer(GL_PIXEL_PACK_BUFFER, buffer);
    gl.glBufferData(GL_PIXEL_PACK_BUFFER, static_cast<GLsizeiptr>(frameBytes(readback)), nullptr,
                    GL_STREAM_READ);
  }
  gl.glBindBuffer(GL_PIXEL_PACK_BUFFER, 0);
}

void destroyFrameReadback(FrameReadback& readback) {
  gl.glDeleteBuffers(2, readback.buffers);
  // Also clears the pending flags, so frames not flushed before this are dropped.
  readback = FrameReadback{};
}

void readFrame(FrameReadback& readback, int64_t number, double beat, const FrameDelivery& deliver) {
  int i = readback.next;
  // The buffer is free: what it held was delivered one read ago, or it was never used.
  GLint readFramebuffer = 0;
  glGetIntegerv(GL_READ_FRAMEBUFFER_BINDING, &readFramebuffer);
  gl.glBindFramebuffer(GL_READ_FRAMEBUFFER, 0);
  gl.glBindBuffer(GL_PIXEL_PACK_BUFFER, readback.buffers[i]);
  glPixelStorei(GL_PACK_ALIGNMENT, 1);
  // With a pixel-pack buffer bound, the null pointer means offset 0 in that buffer, and the call
  // can return before the copy is done.
  glReadPixels(0, 0, readback.width, readback.height, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
  gl.glBindBuffer(GL_PIXEL_PACK_BUFFER, 0);
  // Puts back the caller's read framebuffer, which the binding to 0 replaced.
  gl.glBindFramebuffer(GL_READ_FRAMEBUFFER, static_cast<GLuint>(readFramebuffer));
  readback.pending[i] = true;
  readback.numbers[i] = number;
  readback.beats[i] = beat;
  readback.next = 1 - i;
  // The first read fills buffer 0 and finds nothing pending in buffer 1; the second fills buffer 1
  // and delivers the first frame.
  deliverBuffer(readback, 1 - i, deliver);
}

void flushFrames(FrameReadback& readback, const FrameDelivery& deliver) {
  // The older read is in the buffer the next read would use.
  deliverBuffer(readback, readback.next, deliver);
  // After a single read, this is the call that delivers it: next is then 1, whose buffer has
  // nothing pending.
  deliverBuffer(readback, 1 - readback.next, deliver);
}
