// frame_queue.h — the thread that encodes and writes frames while the next ones render.
#pragma once

#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <string>
#include <thread>

#include "tools/show_render/frame_readback.h"

// Handles one frame on the encoding thread; false, with the reason, stops the render.
using FrameConsumer = std::function<bool(FrameImage& image, std::string& error)>;

struct FrameQueue {
  std::mutex mutex;
  std::condition_variable changed;
  std::deque<FrameImage> frames;
  size_t limit = 4;  // frames waiting at most; the renderer waits beyond that
  bool closed = false;
  bool failed = false;
  std::string error;
  int64_t consumed = 0;  // frames handled so far
  FrameConsumer consumer;
  std::thread thread;
};

void startFrameQueue(FrameQueue& queue, FrameConsumer consumer);
// Hands a frame over, waiting while the queue is full. False once the consumer has failed.
bool pushFrame(FrameQueue& queue, FrameImage&& image);
// Lets the thread handle what is queued and end; false, with the reason, when a frame failed.
bool finishFrameQueue(FrameQueue& queue, std::string& error);
int64_t framesConsumed(FrameQueue& queue);
