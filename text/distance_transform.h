// distance_transform.h — squared Euclidean distance transforms (lower envelopes of parabolas)
// and the signed distance to glyph edges that a text layer may carry in its alpha channel.
#pragma once

// The lower envelope of the parabolas y = f[q] + (x - q)^2 at x = 0 .. n - 1, in single
// precision. Returns a new block of n floats (memFree it); n below 1 gives an empty block.
float* distanceTransform1D(const float* f, int n);

// In place: every column, then every row, through distanceTransform1D. A grid seeded with 0
// (or 1) at the features and 1e20 elsewhere becomes the squared distance to the nearest
// feature plus that feature's seed.
void distanceTransform2D(float* grid, int width, int height);

// pixels: width x height RGBA floats. Alpha becomes the signed distance to the edges of the
// red >= 0.5 area, scaled by the reciprocal of the largest outside distance: positive outside,
// negative inside, seeds at distance 1. The working grid that cannot be allocated stops the
// player with its size.
void writeSignedDistance(float* pixels, int width, int height);
