// evaluate_tracks_bench.cpp — one evaluation of every track of the built-in show at beat 82,
// its busiest moment, and a count of the heap blocks it asks for (there must be none).
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>

#include "core/memory.h"
#include "engine/engine.h"
#include "engine/node.h"
#include "engine/project_loader.h"

namespace {

bool countingAllocations = false;
long allocations = 0;
bool counterBlind = false;

}  // namespace

// The sanitizers own the allocator in their builds; elsewhere every C heap call is counted
// while a measurement runs.
#if !defined(__SANITIZE_ADDRESS__)
extern "C" {
void* __libc_malloc(size_t);
void* __libc_calloc(size_t, size_t);
void* __libc_realloc(void*, size_t);
void* malloc(size_t bytes) {
  if (countingAllocations) ++allocations;
  return __libc_malloc(bytes);
}
void* calloc(size_t count, size_t bytes) {
  if (countingAllocations) ++allocations;
  return __libc_calloc(count, bytes);
}
void* realloc(void* block, size_t bytes) {
  if (countingAllocations) ++allocations;
  return __libc_realloc(block, bytes);
}
}
constexpr bool allocationsCounted = true;
#else
constexpr bool allocationsCounted = false;
#endif

namespace {

class PlainNode : public Node {};

void noPictures(ImageArray* array, uint32_t, StreamCursor& sizes, StreamCursor& png) {
  // Skips the pictures: the evaluation never looks at them.
  uint32_t layers = 0, bytes = 0;
  readStreamWord(sizes, layers);
  array->layerCount = static_cast<int32_t>(layers);
  for (uint32_t l = 0; l < layers && readStreamWord(sizes, bytes); ++l) png.at += bytes;
}

void loadBuiltinShow() {
  static bool loaded = false;
  if (loaded) return;
  loaded = true;
  for (int i = 0; i < 3; ++i) engine().factories.push([](int) -> Node* { return new PlainNode; });
  loadProject(builtinProjectStreams(), noPictures);
}

void evaluateTracksAtBeat82(benchmark::State& state) {
  loadBuiltinShow();
  int active = 0;
  for (Clip* clip : engine().clips)
    if (clip->start <= 82.0f && 82.0f < clip->end) active += static_cast<int>(clip->tracks.count);
  evaluateTracks(82.0f);  // the one growth of the value list happens here
  if (allocationsCounted) {
    // The counter must see a block asked for through the player's own heap.
    countingAllocations = true;
    memFree(memAlloc(16));
    countingAllocations = false;
    counterBlind = allocations != 1;
    if (counterBlind) state.SkipWithError("the heap counter does not see the player's heap");
  }
  allocations = 0;
  countingAllocations = true;
  for (auto _ : state) {
    evaluateTracks(82.0f);
    benchmark::DoNotOptimize(engine().parameters.current.items);
  }
  countingAllocations = false;
  state.counters["activeTracks"] = active;
  state.counters["allocations"] = static_cast<double>(allocations);
  if (allocations > 0) state.SkipWithError("evaluateTracks allocated in its steady state");
}
BENCHMARK(evaluateTracksAtBeat82);

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  if (counterBlind) return 1;
  if (allocationsCounted && allocations > 0) {
    std::fprintf(stderr, "evaluateTracks asked for %ld heap blocks\n", allocations);
    return 1;
  }
  return 0;
}
