// track.h — parameter tracks and their keys, and the per-frame evaluation of every clip into
// the parameter bank.
#pragma once

#include <cstdint>

#include "core/dyn_array.h"

struct TrackKey {
  float time = 0.0f;       // clip-local, in beats
  uint8_t flags = 0;       // Hermite smoothing: 1 arrive along the next slope, 2 leave along the previous
  DynArray<float> values;  // one per component of the track's parameter
};

struct Track {
  int parameter = 0;        // index into the bank's descriptors
  DynArray<TrackKey> keys;  // increasing time
};

enum BlendMode : int { blendReplace = 0, blendAdd = 1, blendMultiply = 2 };
enum Interpolation : int {
  interpolationStep = 0,
  interpolationLinear = 1,
  interpolationCatmullRom = 2,
  interpolationCosineBlend = 3,
  interpolationHermite = 4,
};

// A float slot of the bank through which a clip can remap the time the later clips see;
// −1 means no remapping.
constexpr int timeRemapSlot = 295;

// Resets the bank to the defaults, then applies every clip covering t in list order, and
// leaves in showTime the time the clips were evaluated at. Allocates nothing once the value
// list has grown to the widest parameter.
void evaluateTracks(float t);

// Evaluates the track at clip-local time and writes, adds or multiplies the result into its
// parameter's slots; any other blend mode writes nothing.
void applyTrack(const Track& track, float localTime, int blendMode, int interpolation);

// Sets values to one float per component of the track's parameter. values keeps its block,
// so a list reused from frame to frame allocates only while it grows.
void evaluateTrack(const Track& track, float localTime, int interpolation, DynArray<float>& values);
