// score.h — the composition of the show's soundtrack.
#pragma once

#include <vector>

extern const double soundtrackSeconds;

// The whole soundtrack as interleaved stereo floats at 44100 Hz, peaking just below full scale.
std::vector<float> renderSoundtrack();
