// distance_transform.cpp — distance transforms and the signed distance field of a text layer.
#include "text/distance_transform.h"

#include <cstddef>
#include <cstdint>

#include "core/fatal.h"
#include "core/math.h"
#include "core/memory.h"

namespace {

// Computes squared distances one line at a time and builds the 2D result from a pass over the
// columns and then one over the rows. The signed distance uses it twice, first with seeds on the
// glyphs and then around them. The outside pass has to run first: it yields the scale that both
// share and fills every alpha, of which the inside pass replaces those on the glyphs. The constant
// marks cells without a seed.
constexpr float far = 1e20f;

float* allocateFloats(size_t count, const char* what) {
  void* block = memTryAlloc(count * sizeof(float));
  if (!block)
    fatalStop("out of memory: the %s of %zu floats (%zu bytes) could not be allocated", what, count,
              count * sizeof(float));
  return static_cast<float*>(block);
}

}  // namespace

float* distanceTransform1D(const float* f, int n) {
  if (n < 1) return allocateFloats(1, "distance transform result");
  float* d = allocateFloats(static_cast<size_t>(n), "distance transform result");
  int* v = static_cast<int*>(memAlloc(static_cast<size_t>(n) * sizeof(int)));
  // One more than n, because the boundary after the last parabola is stored too.
  float* z = allocateFloats(static_cast<size_t>(n) + 1, "distance transform boundaries");
  int k = 0;
  v[0] = 0;
  z[0] = -far;
  z[1] = far;
  for (int q = 1; q < n; ++q) {
    float fq = f[q] + static_cast<float>(q) * static_cast<float>(q);
    float s;
    for (;;) {
      float p = static_cast<float>(v[k]);
      // Where the parabolas rooted at q and p cross: with f = 1 at both 0 and 2 this is (5 - 1) /
      // (4 - 0) = 1, halfway between them.
      s = (fq - (f[v[k]] + p * p)) / (2.0f * static_cast<float>(q) - 2.0f * p);
      // The first boundary is -1e20, not minus infinity: values further apart than that would
      // otherwise walk k below the first parabola.
      if (k == 0 || !(z[k] >= s)) break;
      // The new parabola is already lower where parabola k would begin, so k is never the lowest
      // and is dropped.
      k -= 1;
    }
    if (k == 0 && z[0] >= s) {
      v[0] = q;  // the new parabola lies below the first everywhere
      z[1] = far;
      continue;
    }
    k += 1;
    v[k] = q;
    z[k] = s;
    z[k + 1] = far;
  }
  k = 0;
  // The boundaries increase, so k only moves forward, and the last one, 1e20, stops it. For f =
  // {1, 1e20, 1e20} the result is 1, 2, 5.
  for (int x = 0; x < n; ++x) {
    while (z[k + 1] < static_cast<float>(x)) k += 1;
    float offset = static_cast<float>(x - v[k]);
    d[x] = f[v[k]] + offset * offset;
  }
  memFree(v);
  memFree(z);
  return d;
}

void distanceTransform2D(float* grid, int width, int height) {
  if (width < 1 || height < 1) return;
  float* row = allocateFloats(static_cast<size_t>(width > height ? width : height), "distance transform row");
  for (int x = 0; x < width; ++x) {
    for (int y = 0; y < height; ++y) row[y] = grid[static_cast<size_t>(y) * width + x];
    float* d = distanceTransform1D(row, height);
    for (int y = 0; y < height; ++y) grid[static_cast<size_t>(y) * width + x] = d[y];
    memFree(d);
  }
  for (int y = 0; y < height; ++y) {
    float* line = grid + static_cast<size_t>(y) * width;
    float* d = distanceTransform1D(line, width);
    for (int x = 0; x < width; ++x) line[x] = d[x];
    memFree(d);
  }
  memFree(row);
}

void writeSignedDistance(float* pixels, int width, int height) {
  if (width < 1 || height < 1) return;
  size_t count = static_cast<size_t>(width) * static_cast<size_t>(height);
  float* grid = allocateFloats(count, "text-layer distance grid");

  // Outside: seeds (1) on the glyphs.
  for (size_t i = 0; i < count; ++i) grid[i] = pixels[4 * i] >= 0.5f ? 1.0f : far;
  distanceTransform2D(grid, width, height);
  float largest = 0;
  for (size_t i = 0; i < count; ++i) {
    grid[i] = mathSqrt(grid[i]);
    if (grid[i] > largest) largest = grid[i];  // false for NaN
  }
  // Seeds of 1 keep the largest root at 1 or more, so a layer that is all glyph does not divide by
  // zero.
  float b = 1.0f / largest;
  for (size_t i = 0; i < count; ++i) {
    float v = b * grid[i];
    pixels[4 * i + 3] = v != v ? 0.0f : v;
  }

  // Inside: seeds (1) around the glyphs, scaled by the same b.
  for (size_t i = 0; i < count; ++i) grid[i] = pixels[4 * i] < 0.5f ? 1.0f : far;
  distanceTransform2D(grid, width, height);
  for (size_t i = 0; i < count; ++i) {
    // Pixels outside keep their first value. A NaN red fails this test as well and so counts as
    // outside.
    if (!(pixels[4 * i] >= 0.5f)) continue;
    float v = b * mathSqrt(grid[i]);
    pixels[4 * i + 3] = v != v ? 0.0f : -v;
  }
  memFree(grid);
}
