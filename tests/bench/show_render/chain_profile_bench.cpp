// chain_profile_bench.cpp — show-render --profile on the built-in show at 1280 x 720 for three
// frames of its depth-of-field close-ups (from beat 82): prints the GPU time of positions 1 to
// 11 per frame, as a multiple of one plain copy at the same size in the same run, and the bloom
// pyramid's as a multiple of one full-size draw of its own program, which has a bound. The bound
// is judged only where asked for (SHOW_BENCH_LIMITS=1, as scripts/bench.sh sets it on an idle
// machine): on a loaded machine the pyramid's sixteen small draws wait for the renderer's
// threads far more often than one large draw does, so the ratio follows the load, and the test
// run, which may share its machine, only reports it.
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "tools/show_render/render_profile.h"

namespace {

// Full-size draws of the pyramid's program that its time may reach. Its pixels are held to
// three draws exactly by the pass's own test (2.67); timed, the horizontal draws that read the
// larger level above and the many small levels cost more per pixel on a software renderer
// (3.5 to 3.7 draws on llvmpipe), so the timed bound catches a pyramid that grows well past
// that, such as levels drawn larger than they are.
constexpr double pyramidLimit = 4.5;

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

}  // namespace

int main() {
  namespace fs = std::filesystem;
  fs::path scratch = fs::temp_directory_path() / ("chain_profile_bench_" + std::to_string(::getpid()));
  fs::create_directories(scratch);
  std::string csv = (scratch / "profile.csv").string();
  std::string command = "cd '" + scratch.string() +
                        "' && '" SHOW_RENDER_PATH
                        "' --fps 30 --from 82 --to 82.2 --settle 1 --size 1280x720 --out frames --profile '" +
                        csv + "' --quiet >/dev/null";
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
  if (limitsJudged() && f.pyramid > pyramidLimit * f.bloomDraw) {
    std::fprintf(
        stderr,
        "chain_profile_bench: the bloom pyramid costs %.2f full-size draws of its program, above %.1f\n",
        f.pyramid / f.bloomDraw, pyramidLimit);
    return 1;
  }
  return 0;
}
