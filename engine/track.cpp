// track.cpp — key interpolation, blending into the bank, and the per-frame order of clips.
#include "engine/track.h"

#include "core/math.h"
#include "engine/engine.h"
#include "shell/show_globals.h"

namespace {

// NaN is the only value unequal to itself; the test needs a build that keeps IEEE comparisons.
bool isNan(float x) { return x != x; }

// Weighting both ends returns exactly a at f = 0 and, for finite values, exactly b at f = 1. f may
// lie outside 0 to 1, which extends the line.
float lerp(float a, float b, float f) { return (1.0f - f) * a + f * b; }

float hermite(float x, float t0, float t1, float t2, float t3, float y0, float y1, float y2, float y3,
              int flags1, int flags2) {
  float d12 = t2 - t1;
  float m01 = (y1 - y0) / (t1 - t0);
  float m12 = (y2 - y1) / d12;
  float m23 = (y3 - y2) / (t3 - t2);
  // With both bits set the tangent is the mean of the slopes on either side: slopes 0 and 2 give
  // 1. A single bit takes the slope of one side.
  float tangent1 = flags1 == 1 ? m12 : flags1 == 2 ? m01 : (m01 + m12) / 2.0f;
  float tangent2 = flags2 == 1 ? m23 : flags2 == 2 ? m12 : (m12 + m23) / 2.0f;
  float f = (x - t1) / d12;
  // Starts from the straight line and adds corrections that are 0 at f = 0 and f = 1, so the curve
  // meets both keys whatever the flags.
  float result = lerp(y1, y2, f);
  // Each end without its bit keeps the straight-line tangent of the segment.
  if (flags1 & 2) result += (f * f * f - 2.0f * f * f + f) * (tangent1 - m12) * d12;
  if (flags2 & 1) result += (f * f * f - f * f) * (tangent2 - m12) * d12;
  return result;
}

// Gives y1 at f = 0 and y2 at f = 1. Key times do not enter, so the four keys count as evenly
// spaced.
float catmullRom(float f, float y0, float y1, float y2, float y3) {
  float a0 = y1;
  float a1 = 0.5f * (y2 - y0);
  float a2 = y0 - 2.5f * y1 + 2.0f * y2 - 0.5f * y3;
  float a3 = 1.5f * y1 - 0.5f * y0 - 1.5f * y2 + 0.5f * y3;
  if (isNan(a0)) a0 = 0.0f;
  if (isNan(a1)) a1 = 0.0f;
  if (isNan(a2)) a2 = 0.0f;
  if (isNan(a3)) a3 = 0.0f;
  // The powers of f first: multiplying a3 by f three times rounds differently.
  float f2 = f * f;
  float f3 = f2 * f;
  return a3 * f3 + a2 * f2 + a1 * f + a0;
}

float cosineBlend(float x, float f, float t0, float t1, float t2, float t3, float y0, float y1, float y2,
                  float y3) {
  // w eases from 0 to 1 along half a cosine wave and moves the weight from the previous segment's
  // line to the next one's, both extended to x. At f = 0 the result is y1, at f = 1 it is y2.
  float w = (1.0f - mathCos(f * 3.1415927f)) / 2.0f;
  float l12 = lerp(y1, y2, f);
  float l01 = lerp(y0, y1, (x - t0) / (t1 - t0));
  float l23 = lerp(y2, y3, (x - t2) / (t3 - t2));
  return 0.5f * (l12 + (1.0f - w) * l01 + w * l23);
}

}  // namespace

void evaluateTrack(const Track& track, float x, int kind, DynArray<float>& values) {
  const ParameterDesc& desc = engine().parameters.descriptors[static_cast<uint32_t>(track.parameter)];
  uint32_t components = static_cast<uint32_t>(desc.componentCount);
  if (values.capacity <= components) values.reserve(components + 1);
  values.count = components;
  for (uint32_t j = 0; j < components; ++j) values[j] = 0.0f;

  const DynArray<TrackKey>& keys = track.keys;
  int n = static_cast<int>(keys.count);
  if (n == 0) {
    for (uint32_t j = 0; j < components; ++j) values[j] = desc.defaults[j];
    return;
  }

  // The window of four keys around x; a position off either end takes the nearest key's
  // value at a time one beat away.
  int i2 = n - 1;
  // Finds the first key strictly later than x, so a key takes effect exactly at its own time. Past
  // the last key, i2 stays on that key.
  for (int k = 0; k < n; ++k) {
    if (x < keys[static_cast<uint32_t>(k)].time) {
      i2 = k;
      break;
    }
  }
  auto timeOf = [&](int k) { return keys[static_cast<uint32_t>(k)].time; };
  // Counts the distinct keys in the window; ends that were clamped to a neighbour do not count.
  int real = 1;
  float t2 = timeOf(i2);
  int i1 = i2 - 1;
  float t1;
  if (i1 < 0) {
    i1 = 0;
    t1 = t2 - 1.0f;
  } else {
    t1 = timeOf(i1);
    ++real;
  }
  int i0 = i1 - 1;
  float t0;
  if (i0 < 0) {
    i0 = 0;
    t0 = t1 - 1.0f;
  } else {
    t0 = timeOf(i0);
    ++real;
  }
  int i3 = i2 + 1;
  float t3;
  if (i3 > n - 1) {
    i3 = n - 1;
    t3 = t2 + 1.0f;
  } else {
    t3 = timeOf(i3);
    ++real;
  }

  // A single key holds its value at every time, whatever the kind.
  if (real == 1) {
    kind = interpolationStep;
  } else if (real == 2 && kind >= 1) {
    kind = interpolationLinear;
    // Keys at 2 and 4 with values 10 and 20, x = 1: the window moves on to those two keys, f
    // becomes −0.5 and the result is 1.5 · 10 − 0.5 · 20 = 5.
    if (i0 == i1 && i2 != i3) {
      // Before the first key: extrapolate the first two keys backwards.
      i1 = i2;
      t1 = t2;
      i2 = i3;
      t2 = t3;
    }
  }

  const TrackKey& k0 = keys[static_cast<uint32_t>(i0)];
  const TrackKey& k1 = keys[static_cast<uint32_t>(i1)];
  const TrackKey& k2 = keys[static_cast<uint32_t>(i2)];
  const TrackKey& k3 = keys[static_cast<uint32_t>(i3)];
  float f = (x - t1) / (t2 - t1);
  for (uint32_t j = 0; j < components; ++j) {
    float y0 = k0.values[j], y1 = k1.values[j], y2 = k2.values[j], y3 = k3.values[j];
    float v = 0.0f;
    switch (kind) {
      case interpolationStep:
        // x reaches t2 only at or past the last key, where y2 holds that key's value.
        v = x < t2 ? y1 : y2;
        break;
      case interpolationLinear:
        v = lerp(y1, y2, f);
        break;
      case interpolationCatmullRom:
        v = catmullRom(f, y0, y1, y2, y3);
        break;
      case interpolationCosineBlend:
        v = cosineBlend(x, f, t0, t1, t2, t3, y0, y1, y2, y3);
        break;
      case interpolationHermite:
        v = hermite(x, t0, t1, t2, t3, y0, y1, y2, y3, k1.flags, k2.flags);
        break;
      // A kind outside the list leaves 0, which applyTrack then blends like any other result.
      default:
        break;
    }
    values[j] = v;
  }
}

void applyTrack(const Track& track, float localTime, int blendMode, int interpolation) {
  // One list for every track of every frame: it grows to the widest parameter once.
  static DynArray<float> values;
  evaluateTrack(track, localTime, interpolation, values);
  const ParameterDesc& desc = engine().parameters.descriptors[static_cast<uint32_t>(track.parameter)];
  DynArray<float>& current = engine().parameters.current;
  for (uint32_t j = 0; j < values.count; ++j) {
    uint32_t s = static_cast<uint32_t>(desc.firstSlot) + j;
    // Add and multiply work on what earlier clips left in the slot, so list order matters: from 2,
    // adding 3 and then doubling gives 10, the other way round 7.
    switch (blendMode) {
      case blendReplace:
        current[s] = values[j];
        break;
      case blendAdd:
        current[s] = values[j] + current[s];
        break;
      case blendMultiply:
        current[s] = values[j] * current[s];
        break;
      default:
        break;
    }
  }
}

void evaluateTracks(float t) {
  ParameterBank& bank = engine().parameters;
  for (const ParameterDesc& desc : bank.descriptors) {
    // Without this reset, adding and multiplying clips would pile up from frame to frame.
    for (int c = 0; c < desc.componentCount; ++c)
      bank.current[static_cast<uint32_t>(desc.firstSlot + c)] = desc.defaults[static_cast<uint32_t>(c)];
  }
  // A show with fewer floats has no remap slot; its clips always see t.
  bool hasRemapSlot = bank.current.count > static_cast<uint32_t>(timeRemapSlot);
  // Read afresh at each call, because any clip's tracks may have just written the slot.
  auto remapValue = [&]() { return hasRemapSlot ? bank.current[timeRemapSlot] : -1.0f; };
  bool remapped = false;
  for (Clip* clip : engine().clips) {
    showTime = remapValue();
    if (showTime == -1.0f) showTime = t;
    // The end is exclusive: at time 4, of clips 0 to 4 and 4 to 8 only the second applies.
    if (clip->start <= showTime && showTime < clip->end) {
      for (const Track& track : clip->tracks)
        applyTrack(track, showTime - clip->start, clip->blendMode, clip->interpolation);
    }
    // The first value other than −1 is taken as a fraction of this clip and turned into a timeline
    // time, once per frame: in a clip from 16 to 32, 0.25 becomes 20, and later clips are
    // evaluated at 20. Whatever a later clip writes to the slot is used as a time directly.
    if (!remapped && remapValue() != -1.0f) {
      float& slot = bank.current[timeRemapSlot];
      slot = clip->start + slot * (clip->end - clip->start);
      showTime = slot;
      remapped = true;
    }
  }
}
