// chain_profile_bench.cpp — show-render --profile on the built-in show at 1280 x 720, one still
// in each of three scenes (beats 10, 90 and 170: the showroom at dawn, the depth-of-field
// close-ups on the material grid and the gold-hour orbit), all in one run, since every run pays
// the whole start-up. Prints per scene the GPU time of the nine positions of the ray-march
// pipeline and of the whole frame; then the GPU time of the scene chain (positions 1 to 11) as a
// multiple of one plain copy at the same size in the same run, and the bloom pyramid's as a
// multiple of one full-size draw of its own program. The pyramid and the reflections have
// bounds, judged only where asked for (SHOW_BENCH_LIMITS=1, as scripts/bench.sh sets it on an
// idle machine): on a loaded machine the pyramid's sixteen small draws wait for the renderer's
// threads far more often than one large draw does, so the ratios follow the load, and the test
// run, which may share its machine, only reports them.
#include <sys/wait.h>
#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "nodes/ray_march_pipeline.h"
#include "tools/show_render/render_profile.h"

namespace {

// Full-size draws of the pyramid's program that its time may reach. Its pixels are held to
// three draws exactly by the pass's own test (2.67); timed, the horizontal draws that read the
// larger level above and the many small levels cost more per pixel on a software renderer
// (3.5 to 3.7 draws on llvmpipe), so the timed bound catches a pyramid that grows well past
// that, such as levels drawn larger than they are.
constexpr double pyramidLimit = 4.5;

// The passes of the ray-march pipeline that run the program at a fraction of the pixels, as
// multiples of the G-buffer pass of the same frame. The reflections march a quarter of the
// pixels with 70 % of the budget, reflected rays running further: 0.31 to 0.36 of the G-buffer
// on llvmpipe, at loads from idle to six times the cores, and the limit catches the pass drawn
// at four times its pixels. The cone pre-pass (1/64 of the pixels, up to 96 steps) is only
// reported: at 1280 x 720 its 160 x 90 pixels fill six of llvmpipe's 64 x 64 tiles, so it can use
// six threads at most while the G-buffer uses them all, and its share (0.05 on a loaded machine,
// 0.09 on an idle one of 15 cores) follows the renderer's threads more than its work. Whether
// the pre-pass pays for itself is counted exactly in steps instead
// (RayMarchShowTest.TheConePrePassHalvesTheGBufferMarchOfEveryScene).
constexpr double reflectionLimit = 0.6;

// The stills, one in each scene: --beats first:last:step.
constexpr double firstBeat = 10, beatStep = 80;
constexpr int sceneCount = 3;
const char* const sceneNames[sceneCount] = {
    "node 1, the showroom at dawn", "node 11, close-ups on the material grid", "node 5, the gold-hour orbit"};

// Whether this run judges the timed bound, not only reports it.
bool limitsJudged() {
  const char* value = std::getenv("SHOW_BENCH_LIMITS");
  return value != nullptr && std::string(value) == "1";
}

// The CSV of a profile back into frames with their pass rows.
bool readProfileCsv(const std::string& path, RenderProfile& profile) {
  std::ifstream in(path);
  std::string line;
  if (!std::getline(in, line) || line != "frame,beat,pass,gpu_ms,host_ms") return false;
  while (std::getline(in, line)) {
    long long frame = 0;
    double beat = 0, gpu = 0, host = 0;
    char pass[64] = {};
    if (std::sscanf(line.c_str(), "%lld,%lf,%63[^,],%lf,%lf", &frame, &beat, pass, &gpu, &host) != 5)
      return false;
    if (std::string(pass) == "frame") {
      FrameTime time;
      time.frame = frame;
      time.beat = beat;
      time.gpuMilliseconds = gpu;
      time.hostMilliseconds = host;
      profile.frames.push_back(time);
    } else if (!profile.frames.empty()) {
      profile.frames.back().passes.push_back(PassTime{pass, gpu, host});
    }
  }
  return !profile.frames.empty();
}

// GPU and host milliseconds of one row, summed over the frames of one still.
struct RowTime {
  int frames = 0;
  double gpu = 0, host = 0;
};

void printRow(const char* name, const RowTime& t, double frameGpu) {
  if (t.frames == 0) {
    std::printf("  %-34s %12s\n", name, "not timed");
    return;
  }
  double gpu = t.gpu / t.frames;
  std::printf("  %-34s %12.3f %12.3f %9.1f %%\n", name, gpu, t.host / t.frames,
              frameGpu > 0 ? 100 * gpu / frameGpu : 0);
}

const char* const positionNames[rayMarchPositionCount] = {
    "scene buffer", "cone pre-pass",       "G-buffer",       "ambient occlusion", "occlusion filter",
    "reflections",  "firefly suppression", "glossy pyramid", "lighting"};

struct SceneFigures {
  bool complete = true;  // the still's frame and every position of its pipeline were timed
  double gbuffer = 0, cone = 0, reflections = 0;  // GPU milliseconds per frame
};

// Per still: the nine positions of the ray-march pipeline (rows second/0 to second/8), the
// scene with them as the scene pipeline's position 0 times it (scene/0), and the whole frame;
// then the cone pre-pass and the reflections against the G-buffer pass.
std::vector<SceneFigures> printSceneTables(const RenderProfile& profile) {
  std::vector<SceneFigures> scenes(sceneCount);
  for (int scene = 0; scene < sceneCount; ++scene) {
    SceneFigures& figures = scenes[static_cast<size_t>(scene)];
    bool& complete = figures.complete;
    double beat = firstBeat + scene * beatStep;
    std::map<std::string, RowTime> rows;
    RowTime frame;
    for (const FrameTime& f : profile.frames) {
      if (std::abs(f.beat - beat) > 1e-3) continue;
      frame.frames += 1;
      frame.gpu += f.gpuMilliseconds;
      frame.host += f.hostMilliseconds;
      for (const PassTime& pass : f.passes) {
        RowTime& row = rows[pass.pass];
        row.frames += 1;
        row.gpu += pass.gpuMilliseconds;
        row.host += pass.hostMilliseconds;
      }
    }
    double frameGpu = frame.frames ? frame.gpu / frame.frames : 0;
    std::printf("\nbeat %g (%s), %d frame%s at 1280x720\n", beat, sceneNames[scene], frame.frames,
                frame.frames == 1 ? "" : "s");
    std::printf("  %-34s %12s %12s %11s\n", "position", "gpu ms", "host ms", "of frame");
    for (int position = 0; position < rayMarchPositionCount; ++position) {
      std::string row = "second/" + std::to_string(position);
      std::string name = row + " " + positionNames[position];
      printRow(name.c_str(), rows[row], frameGpu);
      complete = complete && rows[row].frames == frame.frames;
    }
    printRow("ray-march scene (scene/0)", rows["scene/0"], frameGpu);
    printRow("whole frame", frame, frameGpu);
    complete = complete && frame.frames > 0;
    if (!complete) continue;
    auto perFrame = [&](int position) {
      return rows["second/" + std::to_string(position)].gpu / frame.frames;
    };
    figures.gbuffer = perFrame(gbufferPosition);
    figures.cone = perFrame(conePosition);
    figures.reflections = perFrame(reflectionPosition);
    if (figures.gbuffer > 0) {
      std::printf(
          "  cone pre-pass %.3f x the G-buffer (reported only), reflections %.3f x the G-buffer (limit "
          "%.2f)\n",
          figures.cone / figures.gbuffer, figures.reflections / figures.gbuffer, reflectionLimit);
    }
  }
  std::printf("\n");
  return scenes;
}

}  // namespace

int main() {
  namespace fs = std::filesystem;
  fs::path scratch = fs::temp_directory_path() / ("chain_profile_bench_" + std::to_string(::getpid()));
  fs::create_directories(scratch);
  std::string csv = (scratch / "profile.csv").string();
  char beats[64];
  std::snprintf(beats, sizeof beats, "%g:%g:%g", firstBeat, firstBeat + (sceneCount - 1) * beatStep,
                beatStep);
  std::string command = "cd '" + scratch.string() + "' && '" SHOW_RENDER_PATH "' --beats " + beats +
                        " --settle 1 --size 1280x720 --out stills --profile '" + csv + "' --quiet >/dev/null";
  int status = std::system(command.c_str());
  RenderProfile profile;
  bool read = WIFEXITED(status) && WEXITSTATUS(status) == 0 && readProfileCsv(csv, profile);
  fs::remove_all(scratch);
  if (!read) {
    std::fprintf(stderr, "chain_profile_bench: show-render --profile failed (status %d)\n", status);
    return 1;
  }
  profile.width = 1280;
  profile.height = 720;
  printProfileTable(profile, stdout);
  std::vector<SceneFigures> scenes = printSceneTables(profile);
  for (const SceneFigures& scene : scenes) {
    if (!scene.complete || scene.gbuffer <= 0) {
      std::fprintf(stderr,
                   "chain_profile_bench: a still's frame or a position of its ray-march pipeline is missing "
                   "from the profile\n");
      return 1;
    }
  }
  ChainFigures f = chainFigures(profile);
  if (f.frames == 0 || f.copy <= 0 || f.bloomDraw <= 0) {
    std::fprintf(stderr,
                 "chain_profile_bench: the profile holds no frame of the scene chain with its references\n");
    return 1;
  }
  std::printf(
      "frames %lld, chain %.3f ms, copy %.3f ms, chain/copy %.2f, pyramid %.3f ms, bloom draw %.3f ms, "
      "pyramid/draw %.2f (limit %.1f, %s)\n",
      static_cast<long long>(f.frames), f.chain, f.copy, f.chain / f.copy, f.pyramid, f.bloomDraw,
      f.pyramid / f.bloomDraw, pyramidLimit,
      limitsJudged() ? "judged" : "reported only; SHOW_BENCH_LIMITS=1 judges it");
  if (!limitsJudged()) return 0;
  int verdict = 0;
  if (f.pyramid > pyramidLimit * f.bloomDraw) {
    std::fprintf(
        stderr,
        "chain_profile_bench: the bloom pyramid costs %.2f full-size draws of its program, above %.1f\n",
        f.pyramid / f.bloomDraw, pyramidLimit);
    verdict = 1;
  }
  for (int scene = 0; scene < sceneCount; ++scene) {
    const SceneFigures& s = scenes[static_cast<size_t>(scene)];
    if (s.reflections > reflectionLimit * s.gbuffer) {
      std::fprintf(
          stderr,
          "chain_profile_bench: at beat %g the reflections cost %.3f of the G-buffer pass, above %.2f\n",
          firstBeat + scene * beatStep, s.reflections / s.gbuffer, reflectionLimit);
      verdict = 1;
    }
  }
  return verdict;
}
