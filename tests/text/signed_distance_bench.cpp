// signed_distance_bench.cpp — the distance field of a text layer: two 2D transforms over the
// image, which should grow linearly with its pixel count.
#include <benchmark/benchmark.h>

#include <vector>

#include "text/distance_transform.h"

namespace {

// A side x side RGBA image with red 1 inside a few bars, like the strokes of a line of text.
std::vector<float> strokes(int side) {
  std::vector<float> pixels(static_cast<size_t>(side) * side * 4, 0.0f);
  for (int y = side / 3; y < side / 2; ++y)
    for (int x = side / 8; x < side - side / 8; ++x)
      if ((x / (side / 64 + 1)) % 3 == 0) pixels[(static_cast<size_t>(y) * side + x) * 4] = 1;
  return pixels;
}

void signedDistance(benchmark::State& state) {
  int side = static_cast<int>(state.range(0));
  std::vector<float> image = strokes(side);
  for (auto _ : state) {
    std::vector<float> pixels = image;
    writeSignedDistance(pixels.data(), side, side);
    benchmark::DoNotOptimize(pixels.data());
  }
  state.SetComplexityN(static_cast<int64_t>(side) * side);
}

}  // namespace

BENCHMARK(signedDistance)
    ->Arg(640)
    ->Arg(1280)
    ->Arg(2560)
    ->Unit(benchmark::kMillisecond)
    ->Complexity(benchmark::oN);

BENCHMARK_MAIN();
