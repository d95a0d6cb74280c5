// bank_slots.h — the parameter-bank slots that host code reads or writes by number.
#pragma once

constexpr int cameraPositionSlot = 18;    // 18-20
constexpr int cameraForwardSlot = 21;     // 21-23
constexpr int cameraUpSlot = 24;          // 24-26
constexpr int fieldOfViewSlot = 27;       // vertical, degrees
constexpr int imageArraySlot = 51;        // which image texture array the overlays read
constexpr int imageOverlaySlot = 61;      // the image array is bound above 0.5
constexpr int shakeAmplitudeSlot = 342;   // camera shake, degrees
constexpr int shakeFrequencySlot = 343;   // camera shake, per beat of show time
constexpr int finalPassPairsSlot = 345;   // three runs of eight (x, y) pairs, 345, 361 and 377
constexpr int finalPassPairsStride = 16;  // floats from one run to the next
