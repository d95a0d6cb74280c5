// video_encoder.h — frames and music into an H.264 MP4 through an ffmpeg child process: the
// frames on one pipe, the music's samples on another from a thread of their own.
#pragma once

#include <sys/types.h>

#include <atomic>
#include <cstdint>
#include <string>
#include <thread>

struct VideoRequest {
  std::string path;  // the finished file; written as path.tmp until it is complete
  int width = 0, height = 0;
  double fps = 30;
  std::string musicPath;    // Ogg Vorbis, decoded with the player's own decoder
  int64_t firstSample = 0;  // sample frame of the music at the first video frame
  int64_t sampleCount = 0;  // sample frames the whole video carries
  // Set when the user asks to stop: from then on ffmpeg that takes nothing for a while is
  // taken as stalled, and the writes to it give up. Null: never.
  const std::atomic<bool>* stop = nullptr;
};

struct VideoEncoder {
  VideoRequest request;
  pid_t ffmpeg = -1;
  int videoPipe = -1;
  int audioPipe = -1;
  std::string temporaryPath;
  std::string logPath;         // ffmpeg's own messages, shown when it fails
  int16_t* samples = nullptr;  // the decoded music, interleaved
  int64_t musicFrames = 0;
  int channels = 2;
  std::thread audioThread;
  std::atomic<int64_t> audioLimit{0};    // sample frames the music thread writes at most
  std::atomic<bool> audioFailed{false};  // ffmpeg stopped reading the music
  std::atomic<bool> stalled{false};      // a write gave up on ffmpeg after a stop
};

// Where ffmpeg is on the PATH; empty when it is not installed.
std::string findFfmpeg();
// Decodes the music (so that a bad file is found before the long start-up) and starts ffmpeg.
// False, with the reason, when ffmpeg or the music is missing or the output cannot be written.
bool startVideo(VideoEncoder& encoder, const VideoRequest& request, std::string& error);
// One frame, RGBA8 top row first.
bool writeVideoFrame(VideoEncoder& encoder, const uint8_t* rgba, std::string& error);
// Lets ffmpeg finish the file and renames it into place: to the requested path when complete,
// otherwise to NAME.partial.mp4, trimmed to the framesWritten frames and their music. The
// file's name is returned in written.
bool finishVideo(VideoEncoder& encoder, int64_t framesWritten, bool complete, std::string& written,
                 std::string& error);
// Ends ffmpeg and removes what it wrote.
void abandonVideo(VideoEncoder& encoder);
