// video_encoder.cpp — the ffmpeg child, its two pipes and the music thread.
#include "tools/show_render/video_encoder.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <fstream>
#include <iterator>
#include <vector>

#include "audio/music_decoder.h"
#include "audio/music_read.h"
#include "core/memory.h"

// Turns rendered frames and decoded music into an MP4 by feeding an ffmpeg child through two
// pipes. startVideo checks ffmpeg, the music and the output path, then starts the child and the
// music thread; the caller's thread then sends frames through writeVideoFrame. finishVideo or
// abandonVideo must follow a successful start, because they join the thread and reap the child.
// The two threads share the VideoEncoder: the atomic audioLimit tells the music thread where to
// end, audioFailed reports back. Output goes to a temporary name and is renamed at the end, so the
// final name does not show a half-written file.
extern char** environ;

namespace {

// How long ffmpeg may take nothing after a stop was asked before it counts as stalled.
constexpr int stallMilliseconds = 2000;

int64_t nowMilliseconds() {
  timespec now;
  ::clock_gettime(CLOCK_MONOTONIC, &now);
  return static_cast<int64_t>(now.tv_sec) * 1000 + now.tv_nsec / 1000000;
}

// Writes everything to a non-blocking pipe, waiting for room as long as ffmpeg takes what it
// is given. Once a stop is asked, ffmpeg that takes nothing for stallMilliseconds is stalled:
// the write gives up with ETIMEDOUT and sets the encoder's stalled flag, so that a stopped
// render never waits on it for ever.
bool writeAll(VideoEncoder& encoder, int fd, const void* data, size_t bytes) {
  const auto* at = static_cast<const uint8_t*>(data);
  int64_t waitingSince = -1;  // since when a stop has seen no progress
  while (bytes > 0) {
    ssize_t written = ::write(fd, at, bytes);
    if (written > 0) {
      at += written;
      bytes -= static_cast<size_t>(written);
      waitingSince = -1;
      continue;
    }
    if (written < 0 && errno != EINTR && errno != EAGAIN) return false;
    if (encoder.request.stop && encoder.request.stop->load()) {
      int64_t now = nowMilliseconds();
      if (waitingSince < 0) waitingSince = now;
      if (now - waitingSince >= stallMilliseconds) {
        encoder.stalled.store(true);
        errno = ETIMEDOUT;
        return false;
      }
    }
    pollfd room = {fd, POLLOUT, 0};
    ::poll(&room, 1, 100);
  }
  return true;
}

// Ends ffmpeg: asked first, then killed when it has not gone within two seconds.
void endFfmpeg(VideoEncoder& encoder) {
  if (encoder.ffmpeg <= 0) return;
  ::kill(encoder.ffmpeg, SIGTERM);
  int status = 0;
  for (int64_t start = nowMilliseconds(); ::waitpid(encoder.ffmpeg, &status, WNOHANG) == 0;) {
    if (nowMilliseconds() - start > 2000) {
      ::kill(encoder.ffmpeg, SIGKILL);
      while (::waitpid(encoder.ffmpeg, &status, 0) < 0 && errno == EINTR) {
      }
      break;
    }
    ::usleep(20000);
  }
  encoder.ffmpeg = -1;
}

// Puts ".partial" before the extension, so "out/show.mp4" becomes "out/show.partial.mp4". A dot in
// a directory name does not count: "out.d/show" has its last dot before the last slash and becomes
// "out.d/show.partial". The directory stays the same, which the final rename relies on.
std::string partialPath(const std::string& path) {
  size_t slash = path.rfind('/');
  size_t dot = path.rfind('.');
  if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) return path + ".partial";
  return path.substr(0, dot) + ".partial" + path.substr(dot);
}

// The last lines ffmpeg wrote, for the message when it fails.
std::string logTail(const std::string& logPath) {
  // A log that cannot be opened reads as empty text and ends in the same message as an empty log.
  std::ifstream in(logPath);
  std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  while (!text.empty() && (text.back() == '\n' || text.back() == '\r')) text.pop_back();
  // The cut is by bytes, not lines: 2000 bytes become "..." and the last 1500, so the first line
  // shown may start in its middle.
  if (text.size() > 1500) text = "..." + text.substr(text.size() - 1500);
  return text.empty() ? "(it printed nothing)" : text;
}

// The music thread: writes the samples of the whole video, silence where the music has ended,
// then closes its pipe. It does not wait for the frames: ffmpeg reads ahead in either input
// before it starts, so a thread that waited for the other pipe could stall both. A stopped
// render trims the music afterwards (finishVideo).
void writeMusic(VideoEncoder* encoder) {
  const int channels = encoder->channels;
  std::vector<int16_t> chunk;
  for (int64_t written = 0; written < std::min(encoder->request.sampleCount, encoder->audioLimit.load());) {
    int64_t count =
        std::min<int64_t>(std::min(encoder->request.sampleCount, encoder->audioLimit.load()) - written, 4096);
    chunk.assign(static_cast<size_t>(count * channels), 0);
    for (int64_t i = 0; i < count; ++i) {
      int64_t source = encoder->request.firstSample + written + i;
      if (source < 0 || source >= encoder->musicFrames) continue;
      for (int c = 0; c < channels; ++c) {
        chunk[static_cast<size_t>(i * channels + c)] = encoder->samples[source * channels + c];
      }
    }
    if (!writeAll(*encoder, encoder->audioPipe, chunk.data(), chunk.size() * sizeof(int16_t))) {
      encoder->audioFailed.store(true);
      break;
    }
    written += count;
  }
  ::close(encoder->audioPipe);
  encoder->audioPipe = -1;
}

// The player's own checks and bounds (audio/music_read.h), then its decoder; every refusal
// names the file and the real reason.
bool decodeMusicFile(VideoEncoder& encoder, const std::string& path, std::string& error) {
  int length = 0;
  MusicFileRefusal refusal;
  uint8_t* bytes = readMusicFile(path.c_str(), &length, &refusal);
  if (!bytes) {
    if (refusal.missing) {
      error =
          "cannot read the music " + path + ": " + std::strerror(refusal.openError) +
          " (videos carry the soundtrack; build the show target for build/play/music.ogg, or give --music "
          "FILE)";
    } else {
      error = "the music " + path + ": " + refusal.reason;
    }
    return false;
  }
  int channels = 0;
  int16_t* samples = nullptr;
  MusicDecodeReport report;
  int frames = decodeMusic(bytes, length, &channels, &samples, &report);
  memFree(bytes);
  if (frames < 0) {
    error = "the music " + path + ": " + (report.refusal ? report.refusal : "it does not decode");
    return false;
  }
  if (channels < 1 || channels > 2) {
    memFree(samples);
    error = "the music " + path + " has " + std::to_string(channels) + " channels; videos carry one or two";
    return false;
  }
  encoder.samples = samples;
  encoder.musicFrames = frames;
  encoder.channels = channels;
  return true;
}

// Blocks until ffmpeg exits, so both pipes must be on their way to being closed first; ffmpeg
// otherwise keeps waiting for input. The failure message quotes the log, so this has to run before
// releaseMusic deletes it.
bool waitForFfmpeg(VideoEncoder& encoder, std::string& error) {
  int status = 0;
  while (::waitpid(encoder.ffmpeg, &status, 0) < 0) {
    if (errno != EINTR) {
      error = std::string("lost the ffmpeg process: ") + std::strerror(errno);
      encoder.ffmpeg = -1;
      return false;
    }
  }
  // Once reaped, the process id may be given to another process. Clearing it keeps abandonVideo
  // from signalling or waiting for a stranger.
  encoder.ffmpeg = -1;
  if (WIFEXITED(status) && WEXITSTATUS(status) == 0) return true;
  char how[64];
  if (WIFEXITED(status)) {
    std::snprintf(how, sizeof how, "exit code %d", WEXITSTATUS(status));
  } else {
    std::snprintf(how, sizeof how, "signal %d", WTERMSIG(status));
  }
  error = std::string("ffmpeg failed (") + how + "): " + logTail(encoder.logPath);
  return false;
}

// Closing our end is how ffmpeg learns that there are no more frames. The -1 makes a second call
// do nothing, instead of closing a descriptor number that may have been reused.
void closeVideoPipe(VideoEncoder& encoder) {
  if (encoder.videoPipe >= 0) ::close(encoder.videoPipe);
  encoder.videoPipe = -1;
}

// The music ends at limit sample frames, or where it has got to when that is further.
void endAudio(VideoEncoder& encoder, int64_t limit) {
  // The limit has to be stored before the join; joining first would wait until the thread had
  // written all of sampleCount.
  encoder.audioLimit.store(limit);
  if (encoder.audioThread.joinable()) encoder.audioThread.join();
}

// Copies the first seconds of one MP4 into another without encoding again.
bool trimVideo(const std::string& from, const std::string& to, double seconds, const std::string& logPath,
               std::string& error) {
  char duration[40];
  std::snprintf(duration, sizeof duration, "%.6f", seconds);
  // "-t" comes after the input, so it limits the output. The format is named because the file name
  // ends in ".trim", from which ffmpeg could not tell it.
  std::vector<std::string> arguments = {
      findFfmpeg(), "-hide_banner", "-nostdin", "-loglevel", "error", "-y", "-i",
      from,         "-t",           duration,   "-map",      "0",     "-c", "copy",
      "-movflags",  "+faststart",   "-f",       "mp4",       to};
  // The pointers lead into the strings of arguments, so that vector must stay alive and unchanged
  // until posix_spawn has returned. The list ends with a null pointer, as exec requires.
  std::vector<char*> argv;
  for (std::string& a : arguments) argv.push_back(a.data());
  argv.push_back(nullptr);
  // Emptying the log first means that a failure quotes this run and not the encoding before it. If
  // it cannot be opened, ffmpeg writes to the output and error streams it inherits.
  int logFd = ::open(logPath.c_str(), O_WRONLY | O_TRUNC);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
  if (logFd >= 0) {
    posix_spawn_file_actions_adddup2(&actions, logFd, 1);
    posix_spawn_file_actions_adddup2(&actions, logFd, 2);
  }
  pid_t pid = -1;
  // posix_spawn does not search the PATH, hence the full path from findFfmpeg. It returns the
  // error number itself, which is why the message uses spawned and not errno.
  int spawned = posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  if (logFd >= 0) ::close(logFd);
  if (spawned != 0) {
    error = std::string("cannot start ffmpeg: ") + std::strerror(spawned);
    return false;
  }
  int status = 0;
  while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
  if (WIFEXITED(status) && WEXITSTATUS(status) == 0) return true;
  error = "ffmpeg could not trim the stopped video: " + logTail(logPath);
  return false;
}

// Also deletes the log, so it comes after the last use of logTail. Both parts leave a cleared
// state behind, and a repeated call does nothing.
void releaseMusic(VideoEncoder& encoder) {
  if (encoder.samples) memFree(encoder.samples);
  encoder.samples = nullptr;
  if (!encoder.logPath.empty()) std::remove(encoder.logPath.c_str());
  encoder.logPath.clear();
}

}  // namespace

std::string findFfmpeg() {
  const char* path = std::getenv("PATH");
  if (!path) return "";
  std::string list = path;
  size_t start = 0;
  // The bound includes the size so that a trailing colon counts: in "/a:" the second search starts
  // at 3, the length, and finds an empty entry. An empty PATH entry means the current directory.
  while (start <= list.size()) {
    size_t colon = list.find(':', start);
    std::string dir = list.substr(start, colon == std::string::npos ? std::string::npos : colon - start);
    std::string candidate = (dir.empty() ? "." : dir) + "/ffmpeg";
    if (::access(candidate.c_str(), X_OK) == 0) return candidate;
    if (colon == std::string::npos) break;
    start = colon + 1;
  }
  return "";
}

bool startVideo(VideoEncoder& encoder, const VideoRequest& request, std::string& error) {
  encoder.request = request;
  std::string ffmpeg = findFfmpeg();
  if (ffmpeg.empty()) {
    error = "ffmpeg is not installed (it encodes the video; apt-get install ffmpeg, or run scripts/setup.sh)";
    return false;
  }
  if (!decodeMusicFile(encoder, request.musicPath, error)) return false;

  encoder.temporaryPath = request.path + ".tmp";
  int probe = ::open(encoder.temporaryPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  if (probe < 0) {
    error = "cannot write " + request.path + ": " + std::strerror(errno);
    releaseMusic(encoder);
    return false;
  }
  ::close(probe);

  const char* temporary = std::getenv("TMPDIR");
  std::string logName =
      std::string(temporary && temporary[0] ? temporary : "/tmp") + "/show-render-ffmpeg-XXXXXX";
  std::vector<char> logTemplate(logName.begin(), logName.end());
  logTemplate.push_back('\0');
  int logFd = ::mkstemp(logTemplate.data());
  if (logFd < 0) {
    error = std::string("cannot make a log file for ffmpeg: ") + std::strerror(errno);
    std::remove(encoder.temporaryPath.c_str());
    releaseMusic(encoder);
    return false;
  }
  encoder.logPath = logTemplate.data();

  int videoFds[2], audioFds[2];
  if (::pipe(videoFds) != 0 || ::pipe(audioFds) != 0) {
    error = std::string("cannot make pipes to ffmpeg: ") + std::strerror(errno);
    ::close(logFd);
    std::remove(encoder.temporaryPath.c_str());
    releaseMusic(encoder);
    return false;
  }
  // Our ends must not leak into ffmpeg, or it would never see the end of its input; they do
  // not block, so that a stalled ffmpeg cannot hold a write for ever (writeAll).
  for (int fd : {videoFds[1], audioFds[1]}) {
    ::fcntl(fd, F_SETFD, FD_CLOEXEC);
    ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) | O_NONBLOCK);
  }

  char size[32], rate[40], channels[8];
  std::snprintf(size, sizeof size, "%dx%d", request.width, request.height);
  std::snprintf(rate, sizeof rate, "%.17g", request.fps);
  std::snprintf(channels, sizeof channels, "%d", encoder.channels);
  // Frames on descriptor 3, samples on 4; H.264 in yuv420p and AAC play in every browser, and
  // +faststart puts the index first so they can start before the whole file has arrived.
  std::vector<std::string> arguments = {ffmpeg,
                                        "-hide_banner",
                                        "-nostdin",
                                        "-loglevel",
                                        "error",
                                        "-y",
                                        "-f",
                                        "rawvideo",
                                        "-analyzeduration",
                                        "0",
                                        "-pix_fmt",
                                        "rgba",
                                        "-s",
                                        size,
                                        "-framerate",
                                        rate,
                                        "-i",
                                        "pipe:3",
                                        "-f",
                                        "s16le",
                                        "-analyzeduration",
                                        "0",
                                        "-ar",
                                        "44100",
                                        "-ac",
                                        channels,
                                        "-i",
                                        "pipe:4",
                                        "-map",
                                        "0:v",
                                        "-map",
                                        "1:a",
                                        "-c:v",
                                        "libx264",
                                        "-preset",
                                        "medium",
                                        "-crf",
                                        "18",
                                        "-pix_fmt",
                                        "yuv420p",
                                        "-c:a",
                                        "aac",
                                        "-b:a",
                                        "192k",
                                        "-movflags",
                                        "+faststart",
                                        "-f",
                                        "mp4",
                                        encoder.temporaryPath};
  std::vector<char*> argv;
  for (std::string& a : arguments) argv.push_back(a.data());
  argv.push_back(nullptr);

  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_adddup2(&actions, logFd, 1);
  posix_spawn_file_actions_adddup2(&actions, logFd, 2);
  posix_spawn_file_actions_adddup2(&actions, videoFds[0], 3);
  posix_spawn_file_actions_adddup2(&actions, audioFds[0], 4);
  posix_spawnattr_t attributes;
  posix_spawnattr_init(&attributes);
  // Its own process group: Ctrl-C reaches show-render only, which then lets ffmpeg finish.
  posix_spawnattr_setpgroup(&attributes, 0);
  sigset_t defaults;
  sigemptyset(&defaults);
  sigaddset(&defaults, SIGPIPE);
  sigaddset(&defaults, SIGINT);
  sigaddset(&defaults, SIGTERM);
  posix_spawnattr_setsigdefault(&attributes, &defaults);
  // The stop signals are held while ffmpeg starts (main.cpp); ffmpeg gets none held.
  sigset_t none;
  sigemptyset(&none);
  posix_spawnattr_setsigmask(&attributes, &none);
  posix_spawnattr_setflags(&attributes,
                           POSIX_SPAWN_SETPGROUP | POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETSIGMASK);
  pid_t pid = -1;
  int spawned = posix_spawn(&pid, ffmpeg.c_str(), &actions, &attributes, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  posix_spawnattr_destroy(&attributes);
  ::close(logFd);
  ::close(videoFds[0]);
  ::close(audioFds[0]);
  if (spawned != 0) {
    ::close(videoFds[1]);
    ::close(audioFds[1]);
    error = "cannot start " + ffmpeg + ": " + std::strerror(spawned);
    std::remove(encoder.temporaryPath.c_str());
    releaseMusic(encoder);
    return false;
  }
  encoder.ffmpeg = pid;
  encoder.videoPipe = videoFds[1];
  encoder.audioPipe = audioFds[1];
  encoder.audioLimit.store(request.sampleCount);
  encoder.audioThread = std::thread(writeMusic, &encoder);
  return true;
}

bool writeVideoFrame(VideoEncoder& encoder, const uint8_t* rgba, std::string& error) {
  size_t bytes = static_cast<size_t>(encoder.request.width) * static_cast<size_t>(encoder.request.height) * 4;
  if (!writeAll(encoder, encoder.videoPipe, rgba, bytes)) {
    int writeErrno = errno;
    closeVideoPipe(encoder);
    endAudio(encoder, 0);
    std::string why;
    if (encoder.stalled.load()) {
      endFfmpeg(encoder);
      error = "ffmpeg took no frame for " + std::to_string(stallMilliseconds / 1000) +
              " s after the stop; it was ended, and no video is left";
    } else if (!waitForFfmpeg(encoder, why)) {
      error = why;
    } else {
      error = std::string("ffmpeg stopped reading frames: ") + std::strerror(writeErrno);
    }
    std::remove(encoder.temporaryPath.c_str());
    releaseMusic(encoder);
    return false;
  }
  return true;
}

bool finishVideo(VideoEncoder& encoder, int64_t framesWritten, bool complete, std::string& written,
                 std::string& error) {
  closeVideoPipe(encoder);
  // A stopped render needs the music only a little past its last frame; the trim below cuts it
  // there exactly.
  int64_t framesSamples =
      static_cast<int64_t>(static_cast<double>(framesWritten) / encoder.request.fps * 44100.0);
  endAudio(encoder, complete ? encoder.request.sampleCount : framesSamples + 44100 / 10);
  if (encoder.stalled.load()) {
    endFfmpeg(encoder);
    std::remove(encoder.temporaryPath.c_str());
    releaseMusic(encoder);
    error = "ffmpeg took no music for " + std::to_string(stallMilliseconds / 1000) +
            " s after the stop; it was ended, and no video is left";
    return false;
  }
  bool ok = encoder.ffmpeg < 0 || waitForFfmpeg(encoder, error);
  if (ok && encoder.audioFailed.load()) {
    error = "ffmpeg stopped reading the music: " + logTail(encoder.logPath);
    ok = false;
  }
  written = complete ? encoder.request.path : partialPath(encoder.request.path);
  if (ok && !complete) {
    // The music went ahead of the frames; the partial file ends with the last frame.
    std::string trimmed = encoder.temporaryPath + ".trim";
    ok = trimVideo(encoder.temporaryPath, trimmed, static_cast<double>(framesWritten) / encoder.request.fps,
                   encoder.logPath, error);
    std::remove(encoder.temporaryPath.c_str());
    if (ok) {
      encoder.temporaryPath = trimmed;
    } else {
      std::remove(trimmed.c_str());
    }
  }
  releaseMusic(encoder);
  if (!ok) {
    std::remove(encoder.temporaryPath.c_str());
    return false;
  }
  if (std::rename(encoder.temporaryPath.c_str(), written.c_str()) != 0) {
    error = "cannot write " + written + ": " + std::strerror(errno);
    std::remove(encoder.temporaryPath.c_str());
    return false;
  }
  return true;
}

void abandonVideo(VideoEncoder& encoder) {
  // Ended before the pipes close, so that the music thread's write fails at once.
  endFfmpeg(encoder);
  closeVideoPipe(encoder);
  endAudio(encoder, 0);
  if (!encoder.temporaryPath.empty()) std::remove(encoder.temporaryPath.c_str());
  releaseMusic(encoder);
}
