// main.cpp — show-render: the show rendered off-line, with show time taken from the frame
// number, into pictures, a video, a contact sheet or a profile.
#include <fcntl.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cmath>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "audio/music_file.h"
#include "core/version.h"
#include "tools/show_render/contact_sheet.h"
#include "tools/show_render/frame_queue.h"
#include "tools/show_render/memory_use.h"
#include "tools/show_render/picture_stats.h"
#include "tools/show_render/png_file.h"
#include "tools/show_render/progress.h"
#include "tools/show_render/render_context.h"
#include "tools/show_render/render_frames.h"
#include "tools/show_render/render_options.h"
#include "tools/show_render/render_profile.h"
#include "tools/show_render/render_show.h"
#include "tools/show_render/text_file.h"
#include "tools/show_render/video_encoder.h"

namespace {

std::atomic<bool> stopRequested{false};

void requestStop(int) { stopRequested.store(true); }

// What a Ctrl-C during the start-up leaves nothing of: ffmpeg and its files, copied where the
// handler can reach them without allocating.
pid_t startUpFfmpeg = -1;
char startUpTemporary[4096], startUpLog[4096];

void stopDuringStartUp(int) {
  if (startUpFfmpeg > 0) ::kill(startUpFfmpeg, SIGKILL);
  if (startUpTemporary[0]) ::unlink(startUpTemporary);
  if (startUpLog[0]) ::unlink(startUpLog);
  static const char line[] = "show-render: interrupted during the start-up; no video is left\n";
  ssize_t said = ::write(2, line, sizeof line - 1);
  (void)said;
  ::_exit(130);
}

int fail(const std::string& message) {
  std::fprintf(stderr, "show-render: %s\n", message.c_str());
  return 1;
}

// The frames a command renders, and for a range where it lies.
struct Plan {
  std::vector<PlannedFrame> frames;
  int64_t kept = 0;
  double to = 0;                         // end beat of a range
  int64_t rangeFrames = 0;               // frames of the whole range
  int64_t first = 0, end = 0;            // the slice rendered
  std::vector<SceneNodeMoment> moments;  // the contact sheet's nodes
};

// Where the frames lie, checked; the frames themselves are listed by fillPlan.
bool makePlan(const RenderOptions& options, const RenderShow& show, Plan& plan, std::string& error) {
  switch (options.mode) {
    case RenderMode::stills:
      plan.kept = static_cast<int64_t>(options.beats.size());
      return true;
    case RenderMode::contactSheet: {
      plan.moments = sceneNodeMoments(show.model);
      if (plan.moments.empty()) {
        error = "the show has no scene node to put on a contact sheet";
        return false;
      }
      plan.kept = static_cast<int64_t>(plan.moments.size());
      return true;
    }
    case RenderMode::range: {
      plan.to = options.to >= 0 ? options.to : showEndBeat(show.model);
      if (rangeFrameSpan(options.from, plan.to, options.fps) > static_cast<double>(maxRangeFrames)) {
        char span[200];
        std::snprintf(
            span, sizeof span,
            "the show ends at beat %g: from beat %g at %g frames a second that makes %.0f frames, more "
            "than the %lld a range may have (give --to)",
            plan.to, options.from, options.fps, rangeFrameSpan(options.from, plan.to, options.fps),
            static_cast<long long>(maxRangeFrames));
        error = span;
        return false;
      }
      plan.rangeFrames = rangeFrameCount(options.from, plan.to, options.fps);
      if (plan.rangeFrames == 0) {
        error = "the range from beat " + std::to_string(options.from) + " to " + std::to_string(plan.to) +
                " holds no frame";
        return false;
      }
      plan.first = options.sliced ? options.sliceFirst : 0;
      plan.end = options.sliced ? std::min(options.sliceEnd, plan.rangeFrames) : plan.rangeFrames;
      if (plan.first >= plan.rangeFrames) {
        error = "--frames starts at frame " + std::to_string(plan.first) + " but the range has only " +
                std::to_string(plan.rangeFrames) + " frames (0 to " + std::to_string(plan.rangeFrames - 1) +
                ")";
        return false;
      }
      plan.kept = plan.end - plan.first;
      return true;
    }
  }
  return false;
}

// The frames of a checked plan, settle runs included.
void fillPlan(const RenderOptions& options, Plan& plan) {
  auto stills = [&](const std::vector<double>& beats) {
    for (size_t i = 0; i < beats.size(); ++i) {
      std::vector<PlannedFrame> still =
          planStill(beats[i], options.fps, options.settleFrames, static_cast<int64_t>(i));
      plan.frames.insert(plan.frames.end(), still.begin(), still.end());
    }
  };
  switch (options.mode) {
    case RenderMode::stills:
      stills(options.beats);
      return;
    case RenderMode::contactSheet: {
      std::vector<double> beats;
      for (const SceneNodeMoment& m : plan.moments) beats.push_back(m.middle);
      stills(beats);
      return;
    }
    case RenderMode::range:
      plan.frames = planRange(options.from, options.fps, plan.first, plan.end, options.settleFrames);
      return;
  }
}

// The music sample frame at the start of frame k of the range.
int64_t sampleAt(const RenderOptions& options, int64_t k) {
  return std::llround((options.from / beatsPerSecond + static_cast<double>(k) / options.fps) * 44100.0);
}

// The sample that ends the slice: the range's own end for its last frame, so that a whole
// render's music lasts exactly from --from to --to.
int64_t sampleEnd(const RenderOptions& options, const Plan& plan, int64_t end) {
  if (end >= plan.rangeFrames) return std::llround(plan.to / beatsPerSecond * 44100.0);
  return sampleAt(options, end);
}

// The player's own choice: music.ogg in the working directory, or else the installed copy; the
// first is named when neither is there.
std::string defaultMusicPath() {
  char installed[4096];
  if (!std::filesystem::exists(musicFileName) && installedMusicPath(installed, sizeof installed) &&
      std::filesystem::exists(installed)) {
    return installed;
  }
  return musicFileName;
}

// A file can be made where the output goes; nothing is left behind.
bool checkWritableFile(const std::string& path, std::string& error) {
  // The file is renamed into place when complete, which a directory there would refuse.
  std::error_code failure;
  if (std::filesystem::is_directory(path, failure)) {
    error = "cannot write " + path + ": it is a directory";
    return false;
  }
  std::string probe = path + ".tmp";
  int fd = ::open(probe.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  if (fd < 0) {
    error = "cannot write " + path + ": " + std::strerror(errno);
    return false;
  }
  ::close(fd);
  std::remove(probe.c_str());
  return true;
}

bool prepareDirectory(const std::string& dir, std::string& error) {
  std::error_code failure;
  std::filesystem::create_directories(dir, failure);
  if (failure || !std::filesystem::is_directory(dir)) {
    error =
        "cannot make the directory " + dir + (failure ? ": " + failure.message() : ": a file is in the way");
    return false;
  }
  return checkWritableFile(dir + "/.show-render-probe", error);
}

std::string numberedPath(const std::string& dir, const char* pattern, int64_t number) {
  char name[64];
  std::snprintf(name, sizeof name, pattern, static_cast<long long>(number));
  return dir + "/" + name;
}

// Top row first, as picture files and encoders want it, and opaque: the window shows no alpha.
void prepareImage(FrameImage& image) {
  for (size_t i = 3; i < image.rgba.size(); i += 4) image.rgba[i] = 255;
  size_t row = static_cast<size_t>(image.width) * 4;
  std::vector<uint8_t> swap(row);
  for (int y = 0; y < image.height / 2; ++y) {
    uint8_t* a = &image.rgba[static_cast<size_t>(y) * row];
    uint8_t* b = &image.rgba[static_cast<size_t>(image.height - 1 - y) * row];
    std::memcpy(swap.data(), a, row);
    std::memcpy(a, b, row);
    std::memcpy(b, swap.data(), row);
  }
}

std::string nodeLabel(const SceneNodeMoment& m) {
  char text[128];
  std::snprintf(text, sizeof text, "node %u  beat %g  (%g-%g)", m.node, m.middle, m.start, m.end);
  return text;
}

void listFrames(const Plan& plan) {
  std::printf("frame,beat,frame_index\n");
  for (const PlannedFrame& f : plan.frames) {
    if (!f.kept) continue;
    std::printf("%lld,%.9g,%d\n", static_cast<long long>(f.number),
                static_cast<double>(static_cast<float>(f.beat)), f.frameIndex);
  }
}

void reportProgress(int64_t done, void* context) { showProgress(*static_cast<Progress*>(context), done); }

// How one run through the plan ended.
struct PassOutcome {
  int64_t rendered = 0;  // kept frames read back
  int64_t done = 0;      // frames the writing thread handled
  bool written = true;   // false: a frame could not be written, for the reason in error
  std::string error;
};

// One run through the plan: frames rendered here and handed to consume on a thread of their own,
// which has ended when this returns. nodes receives each scene node that drew a kept frame.
PassOutcome renderPass(const RenderOptions& options, const Plan& plan, const FrameConsumer& consume,
                       RenderProfile* profile, std::vector<const Node*>& nodes, const std::string& what) {
  FrameQueue queue;
  startFrameQueue(queue, consume);
  Progress progress;
  startProgress(progress, what, options.mode == RenderMode::range ? "frames" : "stills", plan.kept,
                options.quiet);
  RenderLoop loop;
  loop.frames = &plan.frames;
  loop.freshAtEachStill = options.mode != RenderMode::range;
  loop.profile = profile;
  loop.stop = &stopRequested;
  loop.progress = reportProgress;
  loop.progressContext = &progress;
  loop.nodesDrawn = &nodes;
  bool queueFailed = false;
  loop.deliver = [&](FrameImage&& image) {
    if (!queueFailed && !pushFrame(queue, std::move(image))) {
      queueFailed = true;
      stopRequested.store(true);
    }
  };
  PassOutcome outcome;
  outcome.rendered = renderFrames(loop);
  outcome.written = finishFrameQueue(queue, outcome.error);
  outcome.done = framesConsumed(queue);
  endProgress(progress, outcome.done);
  return outcome;
}

}  // namespace

int main(int argc, char** argv) {
  std::vector<std::string> arguments(argv + 1, argv + argc);
  if (arguments.size() == 1 && (arguments[0] == "--help" || arguments[0] == "-h")) {
    std::fputs(renderUsage, stdout);
    return 0;
  }
  if (arguments.size() == 1 && arguments[0] == "--version") {
    std::printf("show-render %s\n", showVersion);
    return 0;
  }
  RenderOptions options;
  std::string error;
  if (arguments.empty() || !parseRenderOptions(arguments, options, error)) {
    if (!error.empty()) std::fprintf(stderr, "show-render: %s\n", error.c_str());
    std::fputs(renderUsage, stderr);
    return 2;
  }
  // A dead ffmpeg shows up as a failed write, reported with its own messages.
  std::signal(SIGPIPE, SIG_IGN);

  RenderShow show;
  try {
    show = loadRenderShow(options.showFile, options.imagesDir);
  } catch (const ShowError& e) {
    return fail(e.what());
  }
  Plan plan;
  if (!makePlan(options, show, plan, error)) return fail(error);
  if (options.list) {
    fillPlan(options, plan);
    listFrames(plan);
    // What a whole render of the range would be: scripts that split it into slices read it here.
    if (options.mode == RenderMode::range && !options.quiet) {
      std::fprintf(stderr, "show-render: a range of %lld frames from beat %.17g to beat %.17g at %.17g fps\n",
                   static_cast<long long>(plan.rangeFrames), options.from, plan.to, options.fps);
    }
    return 0;
  }

  // Every output is checked before the frames are planned and before the long start-up.
  bool toDirectory = options.beatSequence || (options.mode == RenderMode::range && !options.out.empty());
  if (toDirectory ? !prepareDirectory(options.out, error)
                  : (!options.out.empty() && !checkWritableFile(options.out, error))) {
    return fail(error);
  }
  if (!options.profileCsv.empty() && !checkWritableFile(options.profileCsv, error)) return fail(error);
  if (!options.statsCsv.empty() && !checkWritableFile(options.statsCsv, error)) return fail(error);
  if (!options.video.empty() && !checkWritableFile(options.video, error)) return fail(error);
  fillPlan(options, plan);
  VideoEncoder video;
  bool withVideo = !options.video.empty();
  int64_t firstSample = 0, sampleCount = 0;
  if (withVideo) {
    firstSample = sampleAt(options, plan.first);
    sampleCount = sampleEnd(options, plan, plan.end) - firstSample;
    VideoRequest request;
    request.path = options.video;
    request.width = options.width;
    request.height = options.height;
    request.fps = options.fps;
    request.musicPath = options.musicGiven ? options.music : defaultMusicPath();
    request.firstSample = firstSample;
    request.sampleCount = sampleCount;
    request.stop = &stopRequested;
    // Held until the handler knows ffmpeg and its files: a Ctrl-C right after the spawn would
    // otherwise end the process by default and leave them.
    sigset_t stops, before;
    sigemptyset(&stops);
    sigaddset(&stops, SIGINT);
    sigaddset(&stops, SIGTERM);
    sigprocmask(SIG_BLOCK, &stops, &before);
    bool started = startVideo(video, request, error);
    if (started) {
      startUpFfmpeg = video.ffmpeg;
      std::snprintf(startUpTemporary, sizeof startUpTemporary, "%s", video.temporaryPath.c_str());
      std::snprintf(startUpLog, sizeof startUpLog, "%s", video.logPath.c_str());
      std::signal(SIGINT, stopDuringStartUp);
      std::signal(SIGTERM, stopDuringStartUp);
    }
    sigprocmask(SIG_SETMASK, &before, nullptr);
    if (!started) return fail(error);
  }

  std::string how;
  if (!createRenderContext(options.width, options.height, how, error)) {
    if (withVideo) abandonVideo(video);
    return fail(error);
  }
  if (!options.quiet)
    std::fprintf(stderr, "show-render: %dx%d, %s\n", options.width, options.height, how.c_str());
  startRenderShow(show, options.testPattern, options.defaultProbe, options.quiet);

  // Ctrl-C from here on ends the render cleanly after the frame in hand.
  std::signal(SIGINT, requestStop);
  std::signal(SIGTERM, requestStop);

  ContactSheet sheet;
  if (options.mode == RenderMode::contactSheet) {
    startContactSheet(sheet, static_cast<int>(plan.moments.size()), std::min(320, options.width));
  }
  // Filled on the writing thread, read once it has ended.
  std::string statsRows = std::string(statsCsvHeader) + "\n";
  FrameConsumer consume = [&](FrameImage& image, std::string& why) {
    prepareImage(image);
    if (options.stats) {
      PictureStats stats = measurePicture(image.width, image.height, image.rgba);
      const char* kind = options.mode == RenderMode::range ? "frame" : "still";
      std::printf("stats: %s %lld at beat %.9g: %s\n", kind, static_cast<long long>(image.number),
                  static_cast<double>(static_cast<float>(image.beat)), describeStats(stats).c_str());
      std::fflush(stdout);
      statsRows += statsCsvRow(image.number, image.beat, stats) + "\n";
    }
    switch (options.mode) {
      case RenderMode::stills: {
        std::string path =
            options.beatSequence ? numberedPath(options.out, "beat_%05lld.png", image.number) : options.out;
        return writePngFile(path, image.width, image.height, image.rgba, why);
      }
      case RenderMode::contactSheet:
        addThumbnail(sheet, static_cast<int>(image.number), image.width, image.height, image.rgba,
                     nodeLabel(plan.moments[static_cast<size_t>(image.number)]));
        return true;
      case RenderMode::range:
        if (!options.out.empty() && !writePngFile(numberedPath(options.out, "frame_%06lld.png", image.number),
                                                  image.width, image.height, image.rgba, why)) {
          return false;
        }
        if (withVideo) return writeVideoFrame(video, image.rgba.data(), why);
        return true;
    }
    return true;
  };

  RenderProfile profile;
  if (!options.profileCsv.empty()) startRenderProfile(profile);
  PassOutcome pass;
  // Each pass's peak is its own when the kernel lets the peak start over; otherwise it includes
  // the start-up's, reported here.
  bool peakPerPass = false;
  if (options.memoryReport) {
    std::printf("start-up: %s\n", describeMemoryUse(readMemoryUse()).c_str());
    peakPerPass = restartPeakResident();
  }
  for (int number = 1; number <= options.passes; ++number) {
    std::vector<const Node*> nodes;
    std::string what = options.passes > 1 ? "rendering pass " + std::to_string(number) + " of " +
                                                std::to_string(options.passes)
                                          : "rendering";
    pass = renderPass(options, plan, consume, options.profileCsv.empty() ? nullptr : &profile, nodes, what);
    if (!pass.written || pass.rendered < plan.kept) break;
    if (options.memoryReport) {
      // Read after the writing thread has ended, so that no frame in flight is counted.
      std::printf("pass %d of %d: %lld frames, %zu scene nodes drawn; %s%s\n", number, options.passes,
                  static_cast<long long>(pass.done), nodes.size(), describeMemoryUse(readMemoryUse()).c_str(),
                  peakPerPass ? "" : " (peak since start-up)");
      std::fflush(stdout);
      if (peakPerPass) restartPeakResident();
    }
  }
  if (!options.profileCsv.empty()) stopRenderProfile(profile);
  bool written = pass.written;
  int64_t done = pass.done;
  const std::string& queueError = pass.error;
  bool interrupted = written && pass.rendered < plan.kept;

  int status = 0;
  if (!written) {
    if (withVideo) abandonVideo(video);
    status = fail(queueError);
    // Stopped by the user while ffmpeg took nothing: a stop still, with nothing left behind.
    if (stopRequested.load() && video.stalled.load()) status = 130;
  } else if (withVideo) {
    std::string file;
    if (!finishVideo(video, done, !interrupted, file, error)) {
      status = fail(error);
      if (stopRequested.load() && video.stalled.load()) status = 130;
    } else if (interrupted) {
      std::fprintf(stderr, "show-render: the first %lld frames are in %s\n", static_cast<long long>(done),
                   file.c_str());
    }
  }
  if (status == 0 && options.mode == RenderMode::contactSheet && !interrupted &&
      !writePngFile(options.out, sheet.width, sheet.height, sheet.rgba, error)) {
    status = fail(error);
  }
  if (status == 0 && !options.statsCsv.empty() && !writeTextFile(options.statsCsv, statsRows, error))
    status = fail(error);
  if (status == 0 && !options.profileCsv.empty() && !profile.frames.empty()) {
    printProfileTable(profile, stdout);
    if (!writeProfileCsv(profile, options.profileCsv, error)) status = fail(error);
  }
  if (status == 0 && interrupted) {
    std::fprintf(stderr, "show-render: interrupted after %lld of %lld frames\n", static_cast<long long>(done),
                 static_cast<long long>(plan.kept));
    status = 130;
  }
  std::fflush(stdout);
  std::fflush(stderr);
  // The player's objects live until the process ends; so do they here.
  _exit(status);
}
