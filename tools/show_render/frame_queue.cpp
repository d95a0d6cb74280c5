// frame_queue.cpp — a bounded queue between the renderer and the encoding thread.
#include "tools/show_render/frame_queue.h"

namespace {

// Passes frames from the renderer to one worker thread, which gives them to the consumer in the
// order they were pushed. Both sides wait on the same condition variable: the renderer for room,
// the worker for a frame or for closing.
void consumeFrames(FrameQueue* queue) {
  for (;;) {
    FrameImage image;
    {
      std::unique_lock<std::mutex> lock(queue->mutex);
      queue->changed.wait(lock, [&] { return !queue->frames.empty() || queue->closed; });
      // Closing alone does not end the thread; frames still queued are handled first.
      if (queue->frames.empty()) return;
      image = std::move(queue->frames.front());
      queue->frames.pop_front();
      queue->changed.notify_all();
    }
    std::string error;
    // Runs without the lock, so the renderer can push while a frame is being encoded.
    bool done = queue->consumer(image, error);
    std::lock_guard<std::mutex> lock(queue->mutex);
    if (!done) {
      queue->failed = true;
      queue->error = error;
      queue->frames.clear();
      // Wakes a renderer waiting for room, since no thread is left to make any.
      queue->changed.notify_all();
      return;
    }
    queue->consumed += 1;
  }
}

}  // namespace

void startFrameQueue(FrameQueue& queue, FrameConsumer consumer) {
  queue.consumer = std::move(consumer);
  queue.thread = std::thread(consumeFrames, &queue);
}

bool pushFrame(FrameQueue& queue, FrameImage&& image) {
  std::unique_lock<std::mutex> lock(queue.mutex);
  queue.changed.wait(lock, [&] { return queue.frames.size() < queue.limit || queue.failed; });
  if (queue.failed) return false;
  queue.frames.push_back(std::move(image));
  queue.changed.notify_all();
  return true;
}

bool finishFrameQueue(FrameQueue& queue, std::string& error) {
  {
    std::lock_guard<std::mutex> lock(queue.mutex);
    queue.closed = true;
    queue.changed.notify_all();
  }
  if (queue.thread.joinable()) queue.thread.join();
  // The thread has been joined, so these fields can be read without the lock.
  if (queue.failed) error = queue.error;
  return !queue.failed;
}

int64_t framesConsumed(FrameQueue& queue) {
  std::lock_guard<std::mutex> lock(queue.mutex);
  return queue.consumed;
}
