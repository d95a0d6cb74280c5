// camera.cpp — orthonormalising and shaking the camera of the parameter bank.
#include "nodes/camera.h"

#include "engine/bank_slots.h"
#include "engine/engine.h"
#include "shell/show_globals.h"

namespace {

Vec3 bankVector(const DynArray<float>& values, int slot) {
  auto s = static_cast<uint32_t>(slot);
  return Vec3(values[s], values[s + 1], values[s + 2]);
}

void storeBankVector(DynArray<float>& values, int slot, const Vec3& v) {
  auto s = static_cast<uint32_t>(slot);
  values[s] = v.x;
  values[s + 1] = v.y;
  values[s + 2] = v.z;
}

// The noise arguments are worked out in double and stored as floats before each call, so the
// offsets are added at full precision and rounded once.
float shakeNoise(double argument) { return fractalNoise(static_cast<float>(argument)); }

}  // namespace

void cameraShake(Vec3& up, Vec3& forward) {
  const DynArray<float>& bank = engine().parameters.current;
  float amplitude = bank[shakeAmplitudeSlot];
  float t = showTime * bank[shakeFrequencySlot];
  Vec3 side = cross(up, forward);
  float pitch = amplitude * shakeNoise(t);
  float yaw = amplitude * shakeNoise(static_cast<double>(t) * 0.9 + 23345.0);
  float secondYaw = amplitude * shakeNoise(static_cast<double>(t) + 2346.0);
  forward = rotateAroundAxis(forward, pitch, side);
  up = rotateAroundAxis(up, pitch, side);
  forward = rotateAroundAxis(forward, yaw, up);
  forward = rotateAroundAxis(forward, secondYaw, up);
}

void updateCamera() {
  DynArray<float>& bank = engine().parameters.current;
  Vec3 forward = normalized(bankVector(bank, cameraForwardSlot));
  Vec3 up = normalized(bankVector(bank, cameraUpSlot));
  // A forward parallel to up gives a zero side vector, which normalises to (1, 0, 0).
  Vec3 right = normalized(cross(forward, up));
  up = cross(right, forward);
  cameraShake(up, forward);
  storeBankVector(bank, cameraUpSlot, up);
  storeBankVector(bank, cameraForwardSlot, forward);
}
