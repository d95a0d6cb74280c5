// blur_camera.h — the earlier camera the camera motion blur measures the camera's motion from.
#pragma once

#include "audio/show_clock.h"

// The longest show time, in beats, whose camera motion one frame's motion blur shows: 1/30 s,
// one frame at 30 frames a second. A slower frame (seconds each on a software renderer) would
// otherwise smear every picture to the blur's limit.
constexpr float motionBlurSpan = static_cast<float>(beatsPerSecond / 30.0);

// The camera position, forward and up (nine floats in the order of bank slots 18-26) that the
// motion blur of the frame at show time t compares the current camera with: the previous
// frame's (the bank's previous values), unless that frame is more than motionBlurSpan older;
// then the camera the tracks give at t - motionBlurSpan, made orthonormal and shaken as a frame's
// camera is. The bank's current values and showTime are left as they were.
void motionBlurEarlierCamera(float t, float camera[9]);
