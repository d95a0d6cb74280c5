// camera.h — the scene camera of the parameter bank, made orthonormal and shaken each frame.
#pragma once

#include "core/math.h"

// Normalises forward, makes up perpendicular to it, shakes both and writes them back to bank
// slots 21-23 and 24-26. No other slot changes.
void updateCamera();

// Pitch about cross(up, forward) and two yaws about up, each by the shake amplitude (slot 342,
// degrees) times fractal noise of the show time times the frequency (slot 343). No roll; an
// amplitude of 0 leaves both vectors exactly as they are.
void cameraShake(Vec3& up, Vec3& forward);
