// probe_filter_bench.cpp — one face of the probe filter at each face size of a probe, and a whole
// pass of sixty faces, at the final filter's sample scale of a probe build. The sample count follows the face
// size, so the time per face stays about the same, and the time per sample shows the filter's cost follows
// its count.
#include <benchmark/benchmark.h>

#include <GL/gl.h>

#include <chrono>

#include "gpu/program_table.h"
#include "nodes/probe_build.h"
#include "tests/support/gl_test_context.h"

namespace {

EnvironmentProbe* source = nullptr;

void setUp() {
  if (source) return;
  createTestGlContext();
  buildPrograms(nullptr);
  source = new EnvironmentProbe;
  allocateProbe(*source);
}

// Samples per pixel the filter's specular mode takes for this cube at this sample scale.
double samplesPerPixel(int cube, float sampleScale) {
  const int count = static_cast<int>(2000.0f * faceSampleScale(sampleScale, faceSizeFor(cube)));
  return cube == 1 ? 5.0 * count : count;
}

void filterOneFace(benchmark::State& state) {
  setUp();
  const int cube = static_cast<int>(state.range(0));
  const float sampleScale = finalSampleScale * probeSampleShare;
  for (auto _ : state) {
    glFinish();
    auto start = std::chrono::steady_clock::now();
    prefilterFace(*source, cube, 0, source->cubeTextures[0], sampleScale, false);
    glFinish();
    state.SetIterationTime(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
  }
  const double size = faceSizeFor(cube), perPixel = samplesPerPixel(cube, sampleScale);
  state.counters["faceSize"] = size;
  state.counters["samplesPerPixel"] = perPixel;
  // Seconds per sample: the time of a face over its pixels times their samples.
  state.counters["perSample"] = benchmark::Counter(
      size * size * perPixel, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

// Cubes 1, 2, 4 and 8: faces of 256, 128, 64 and 32.
BENCHMARK(filterOneFace)->Arg(1)->Arg(2)->Arg(4)->Arg(8)->UseManualTime()->Unit(benchmark::kMillisecond);

// The final filter of a probe build: its sixty faces drawn through the atlas. On a software
// renderer a face of 64 or 32 alone is one tile and one thread, so the faces above, at the same
// samples each, sum to several times this.
void filterOnePass(benchmark::State& state) {
  setUp();
  const float sampleScale = finalSampleScale * probeSampleShare;
  for (auto _ : state) {
    glFinish();
    auto start = std::chrono::steady_clock::now();
    prefilterProbe(*source, sampleScale, false);
    glFinish();
    state.SetIterationTime(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
  }
  double samples = 0;
  for (int cube = 1; cube < probeCubeCount; ++cube) {
    const double size = faceSizeFor(cube);
    samples += 6 * size * size * samplesPerPixel(cube, sampleScale);
  }
  state.counters["perSample"] = benchmark::Counter(
      samples, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}
BENCHMARK(filterOnePass)->UseManualTime()->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
