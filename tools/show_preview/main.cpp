// main.cpp — show-preview: the show played in a window from its text and shaders on disk, each
// save of them reloaded in the running process.
#include <GL/gl.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "audio/music_player.h"
#include "audio/show_clock.h"
#include "core/version.h"
#include "engine/dispatch.h"
#include "engine/node.h"
#include "gpu/program_table.h"
#include "passes/show_render_size.h"
#include "platform/platform.h"
#include "player/start_up.h"
#include "shaders/stage_texts.h"
#include "shell/gl_functions.h"
#include "shell/show_globals.h"
#include "tools/show_preview/file_watch.h"
#include "tools/show_preview/preview_clock.h"
#include "tools/show_preview/preview_options.h"
#include "tools/show_preview/preview_shaders.h"
#include "tools/show_preview/preview_show.h"
#include "tools/show_preview/preview_status.h"
#include "tools/show_preview/preview_timeline.h"
#include "tools/show_preview/shader_sources.h"
#include "tools/show_render/render_context.h"
#include "tools/showc/path_names.h"

namespace {

const char* const className = "show-preview";
// The player's pixel format.
const PlatformPixelFormat pixelFormat = {32, 8, 32, 0, true};
// Frames drawn, unseen, before the first one shown after a seek, a reload or a size change: the
// passes that keep history (anti-aliasing, eye adaptation, afterglow, particles) settle, at
// 30 frames a second up to the beat.
constexpr int runUpFrames = 6;
constexpr double runUpStep = 2.3 / 30.0;
constexpr uint64_t watchMilliseconds = 100;  // how often the files' stamps are read

std::vector<PlatformMessage> pendingKeys;

void previewWindowProc(const PlatformMessage& message) {
  switch (message.kind) {
    case platformMessageDestroy:
      platformExitProcess(0);
    case platformMessageKeyDown:
      // Escape also ends a loading screen, which pumps the messages itself.
      if (message.key == platformKeyEscape) platformPostQuitMessage(0);
      pendingKeys.push_back(message);
      return;
    default:
      return;
  }
}

int fail(const std::string& message) {
  std::fprintf(stderr, "show-preview: %s\n", message.c_str());
  return 1;
}

bool offersVersion43() {
  const char* text = reinterpret_cast<const char*>(glGetString(GL_VERSION));
  int major = 0, minor = 0;
  return text && std::sscanf(text, "%d.%d", &major, &minor) == 2 && (major > 4 || (major == 4 && minor >= 3));
}

// The end node ends the player; here the show has simply reached its end.
bool reachesTheEnd(float t) {
  Node* node = chooseNode(t);
  return node && node->endsShow;
}

void clearWindow() {
  const GLfloat black[4] = {0, 0, 0, 1};
  gl.glBindFramebuffer(GL_DRAW_FRAMEBUFFER, 0);
  glViewport(0, 0, windowWidth, windowHeight);
  gl.glClearBufferfv(GL_COLOR, 0, black);
}

void drawShowFrame(double beat) {
  clearWindow();
  float t = static_cast<float>(beat);
  if (!reachesTheEnd(t)) playFrame(t);
}

// A fresh timeline's run-up to beat, as show-render settles a still.
void runUpTo(double beat) {
  lastActiveNode = nullptr;
  previousShowTime = 0.0f;
  for (int k = runUpFrames; k > 0; --k) drawShowFrame(std::max(0.0, beat - k * runUpStep));
}

// Everything the preview shows and does between frames.
struct Preview {
  PreviewOptions options;
  PreviewShow show;
  Timeline timeline;
  PreviewClock clock;
  ShaderSources shaders;
  FileWatch showWatch, shaderWatch;
  std::string status;  // the last reload: its time, or the first line of its error
  bool statusIsError = false;
  // After the next frame is on screen: the reload or seek it shows, with when it began.
  std::string reportWhat;
  uint64_t reportSince = 0;
  bool reportSeek = false;
  double seekBeat = 0;
  // Frames per second over the last second.
  uint64_t fpsSince = 0;
  int fpsFrames = 0;
  double fps = 0;
};

std::string shaderName(const Preview& preview, const std::string& path) {
  return path.substr(preview.shaders.folder.size() + 1);
}

void watchShaders(Preview& preview) {
  std::vector<std::string> paths = {preview.shaders.folder + "/stage_manifest.txt"};
  for (const std::string& file : preview.shaders.files) paths.push_back(preview.shaders.folder + "/" + file);
  watchFiles(preview.shaderWatch, paths);
}

void setError(Preview& preview, const std::string& error) {
  preview.status = error;
  preview.statusIsError = true;
  std::fprintf(stderr, "show-preview: %s\n", error.c_str());
}

// Pauses the music, lands on beat with a run-up, and plays on from there as before.
void seekTo(Preview& preview, double beat, bool report) {
  bool playing = !preview.clock.paused;
  pauseClock(preview.clock);
  setClockBeat(preview.clock, beat);
  runUpTo(beat);
  if (report) {
    preview.reportSeek = true;
    preview.seekBeat = beat;
  }
  if (playing) resumeClock(preview.clock);
}

void reloadShow(Preview& preview) {
  uint64_t start = platformMilliseconds();
  std::string error;
  double beat = clockBeat(preview.clock);
  if (!reloadShowText(preview.show, error)) {
    setError(preview, error);
  } else {
    preview.timeline = timelineOf(preview.show);
    preview.reportWhat = baseName(preview.show.path);
    preview.reportSince = start;
  }
  // The engine's timeline starts afresh at the beat it was at; the pipelines keep their history,
  // so the next frame follows on from the last without a run-up.
  lastActiveNode = nullptr;
  previousShowTime = static_cast<float>(beat);
  if (beat > preview.timeline.end) seekTo(preview, preview.timeline.end, false);
}

// The programs holding the changed files rebuilt from disk; a changed manifest is read again and
// the texts whose pieces it changed count as changed.
void reloadShaders(Preview& preview, const std::vector<size_t>& changed) {
  uint64_t start = platformMilliseconds();
  std::vector<std::string> files;
  for (size_t i : changed) {
    const std::string& path = preview.shaderWatch.files[i].path;
    if (i > 0) {
      files.push_back(shaderName(preview, path));
      continue;
    }
    ShaderSources fresh;
    std::string error;
    if (!readShaderSources(preview.shaders.folder, fresh, error)) {
      setError(preview, error);
      return;
    }
    for (size_t text = 0; text < fresh.pieces.size(); ++text)
      if (fresh.pieces[text] != preview.shaders.pieces[text])
        files.insert(files.end(), fresh.pieces[text].begin(), fresh.pieces[text].end());
    preview.shaders = fresh;
  }
  if (changed.size() && changed[0] == 0) watchShaders(preview);
  std::string error;
  std::vector<int> rebuilt = rebuildProgramsFromDisk(preview.shaders, files, error);
  if (!error.empty()) {
    setError(preview, error);
    return;
  }
  if (rebuilt.empty()) return;
  std::string what = files.size() == 1 ? files[0] : std::to_string(files.size()) + " shader files";
  what += rebuilt.size() == 1 ? " (program " + std::to_string(rebuilt[0]) + ")"
                              : " (" + std::to_string(rebuilt.size()) + " programs)";
  preview.reportWhat = what;
  preview.reportSince = start;
}

void setRenderDivisor(Preview& preview, int divisor) {
  setShowRenderSize(windowWidth / divisor, windowHeight / divisor);
  std::printf("show-preview: render size %dx%d\n", renderWidth, renderHeight);
  seekTo(preview, clockBeat(preview.clock), false);
}

void handleKey(Preview& preview, const PlatformMessage& key) {
  double beat = clockBeat(preview.clock);
  PreviewCommand command = commandForKey(preview.timeline, key.key, key.modifiers, beat);
  switch (command.action) {
    case PreviewAction::togglePause:
      if (preview.clock.paused) {
        resumeClock(preview.clock);
      } else {
        pauseClock(preview.clock);
      }
      break;
    case PreviewAction::seek:
      seekTo(preview, command.beat, true);
      break;
    case PreviewAction::renderSize:
      setRenderDivisor(preview, command.divisor);
      break;
    case PreviewAction::reload:
      reloadShow(preview);
      break;
    case PreviewAction::loopChanged:
      if (preview.timeline.looping) {
        std::printf("show-preview: loop %.3f-%.3f\n", preview.timeline.loopStart, preview.timeline.loopEnd);
      } else {
        std::printf("show-preview: loop off\n");
      }
      break;
    default:
      break;
  }
}

// Where the clock stands now: round the loop, or held at the end.
double currentBeat(Preview& preview) {
  double beat = clockBeat(preview.clock);
  double wrapped = wrapBeat(preview.timeline, beat);
  if (preview.clock.paused || wrapped == beat) return beat;
  if (preview.timeline.looping && beat >= preview.timeline.loopEnd) {
    setClockBeat(preview.clock, wrapped);
    lastActiveNode = nullptr;
    previousShowTime = 0.0f;
    return wrapped;
  }
  pauseClock(preview.clock);
  setClockBeat(preview.clock, wrapped);
  return wrapped;
}

std::string statusText(const Preview& preview, double beat) {
  char text[1024];
  const TimelineNode* node = sceneAt(preview.timeline, beat);
  char nodeText[64] = "no node";
  if (node) std::snprintf(nodeText, sizeof nodeText, "node %u %s", node->index, node->kind.c_str());
  char loop[64] = "";
  if (preview.timeline.looping)
    std::snprintf(loop, sizeof loop, "   loop %.2f-%.2f", preview.timeline.loopStart,
                  preview.timeline.loopEnd);
  // A reload's error goes on a line of its own.
  std::snprintf(text, sizeof text, "%sbeat %.2f   %s   %.1f fps   %dx%d%s   %s",
                preview.clock.paused ? "paused   " : "", beat, nodeText, preview.fps, renderWidth,
                renderHeight, loop, preview.statusIsError ? "" : preview.status.c_str());
  return text;
}

// After a frame is on screen: the reload or seek it shows, on standard output.
void reportFrame(Preview& preview, double beat, uint64_t drawMilliseconds) {
  if (!preview.reportWhat.empty()) {
    uint64_t took = platformMilliseconds() - preview.reportSince;
    std::printf("show-preview: reloaded %s in %llu ms\n", preview.reportWhat.c_str(),
                static_cast<unsigned long long>(took));
    preview.status = "reloaded " + preview.reportWhat + " in " + std::to_string(took) + " ms";
    preview.statusIsError = false;
    preview.reportWhat.clear();
  }
  if (preview.reportSeek) {
    preview.reportSeek = false;
    double music = preview.clock.music ? showTimeFromSamples(musicPosition()) : clockBeat(preview.clock);
    std::printf("show-preview: seek to beat %.3f: frame at beat %.3f drawn in %llu ms, music at beat %.3f\n",
                preview.seekBeat, beat, static_cast<unsigned long long>(drawMilliseconds), music);
  }
  std::fflush(stdout);
}

void countFrame(Preview& preview) {
  uint64_t now = platformMilliseconds();
  preview.fpsFrames += 1;
  if (now - preview.fpsSince >= 1000) {
    preview.fps = preview.fpsFrames * 1000.0 / static_cast<double>(now - preview.fpsSince);
    preview.fpsFrames = 0;
    preview.fpsSince = now;
  }
}

// The programs whose texts on disk differ from those built in: the author edited them since.
void catchUpWithDisk(Preview& preview) {
  std::vector<std::string> differing;
  for (int text = 0; text < stageTextCount; ++text) {
    std::string assembled, error;
    if (assembleStageText(preview.shaders, text, assembled, error) && assembled == stageTexts[text]) continue;
    const std::vector<std::string>& pieces = preview.shaders.pieces[static_cast<size_t>(text)];
    differing.push_back(pieces.back());
  }
  if (differing.empty()) return;
  std::string error;
  std::vector<int> rebuilt = rebuildProgramsFromDisk(preview.shaders, differing, error);
  if (!error.empty()) setError(preview, error);
  std::printf("show-preview: %zu programs differ from the files on disk and were rebuilt from them\n",
              rebuilt.size());
}

}  // namespace

int main(int argc, char** argv) {
  Preview preview;
  std::vector<std::string> arguments(argv + 1, argv + argc);
  std::string error;
  bool unknownOption = false;
  if (!parsePreviewOptions(arguments, SHOW_SOURCE_DIR, SHOW_CARD_DIR, preview.options, error,
                           unknownOption)) {
    std::fprintf(stderr, "show-preview: %s\n", error.c_str());
    std::fputs(previewUsage, stderr);
    return 2;
  }
  const PreviewOptions& options = preview.options;
  if (options.help) {
    std::fputs(previewUsage, stdout);
    return 0;
  }
  if (options.version) {
    std::printf("show-preview %s\n", showVersion);
    return 0;
  }
  // The first show must compile: there is no earlier one to keep playing.
  preview.show.path = options.showFile;
  preview.show.images = options.imagesDir;
  try {
    preview.show.current = loadRenderShow(options.showFile, options.imagesDir);
  } catch (const ShowError& e) {
    return fail(e.what());
  }
  preview.timeline = timelineOf(preview.show);
  if (!readShaderSources(options.shadersDir, preview.shaders, error)) return fail(error);

  windowWidth = renderWidth = previewWindowWidth;
  windowHeight = renderHeight = previewWindowHeight;
  if (!platformRegisterWindowClass(className, previewWindowProc)) return fail("cannot show a window");
  std::string title = "show-preview \xe2\x80\x94 " + options.showFile;
  PlatformWindow* window =
      platformCreateDesktopWindow(className, title.c_str(), windowWidth, windowHeight, pixelFormat);
  if (!window) return fail("no window with an OpenGL visual could be made");
  deviceContext = platformGetDeviceContext(window);
  if (!platformCreateGlContext(deviceContext)) return fail("no OpenGL context could be made");
  if (!offersVersion43()) return fail("the OpenGL context does not offer 4.3 with the compatibility profile");
  loadGlFunctions();
  platformShowWindow(window);

  startPreviewClock(preview.clock, options.music.c_str());
  startRenderShow(preview.show.current, TestPattern::none, options.defaultProbe, false);
  catchUpWithDisk(preview);
  setShowRenderSize(options.width, options.height);
  watchFiles(preview.showWatch, {options.showFile});
  watchShaders(preview);

  seekTo(preview, std::min(options.beat, preview.timeline.end), false);
  if (!options.paused) resumeClock(preview.clock);
  std::printf("show-preview: %s %s from beat %.3f at %dx%d\n", options.paused ? "paused on" : "playing",
              options.showFile.c_str(), clockBeat(preview.clock), renderWidth, renderHeight);
  std::fflush(stdout);
  preview.fpsSince = platformMilliseconds();
  uint64_t lastWatch = platformMilliseconds();

  PlatformMessage message = {};
  // Paused, a picture is drawn again only when something may have changed it (a key, a reload,
  // anything the window was sent): a software renderer would otherwise draw the same frame on
  // every core for as long as the author looks at it.
  bool redraw = true;
  for (;;) {
    while (platformPeekMessage(&message)) {
      if (message.kind == platformMessageQuit) {
        stopMusic();
        std::fflush(stdout);
        platformExitProcess(0);
      }
      platformDispatchMessage(message);
      redraw = true;
    }
    std::vector<PlatformMessage> keys;
    keys.swap(pendingKeys);
    for (const PlatformMessage& key : keys) handleKey(preview, key);
    if (platformMilliseconds() - lastWatch >= watchMilliseconds) {
      lastWatch = platformMilliseconds();
      std::vector<size_t> changed = changedFiles(preview.shaderWatch);
      if (!changed.empty()) reloadShaders(preview, changed);
      bool saved = !changedFiles(preview.showWatch).empty();
      if (saved) reloadShow(preview);
      redraw = redraw || saved || !changed.empty();
    }
    if (!redraw && preview.clock.paused) {
      platformSleep(10);
      continue;
    }
    double beat = currentBeat(preview);
    uint64_t frameStart = platformMilliseconds();
    drawShowFrame(beat);
    drawStatusLines(statusText(preview, beat).c_str(), preview.statusIsError ? preview.status.c_str() : "");
    platformSwapBuffers(deviceContext);
    countFrame(preview);
    reportFrame(preview, beat, platformMilliseconds() - frameStart);
    redraw = false;
  }
}
