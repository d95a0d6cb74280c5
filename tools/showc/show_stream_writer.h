// show_stream_writer.h — a ShowModel encoded as the four streams the player loads.
#pragma once

#include "tools/showc/show_model.h"

// Throws ShowError (naming the source line) when a clip start, end or key time cannot be
// reproduced exactly by the player's single-precision accumulation, or a count does not fit.
ShowStreams writeShowStreams(const ShowModel& model);

// The float delta d for which float(from + d) is exactly target, or false when none is near.
bool reachingDelta(float from, float target, float& delta);
