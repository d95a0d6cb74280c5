// preview_clock.h — show time for the preview: the music's position where there is music (the
// show's own clock), otherwise the monotonic clock; paused, resumed and set to any beat.
#pragma once

#include <cstdint>

struct PreviewClock {
  bool music = false;  // the music plays and is the clock
  bool paused = false;
  double anchorBeat = 0;  // without music: the beat at anchorMilliseconds
  uint64_t anchorMilliseconds = 0;
};

// Starts the music from path (its notices go to standard error); without it the clock runs on
// the monotonic clock. Paused at beat 0 either way.
void startPreviewClock(PreviewClock& clock, const char* musicPath);
double clockBeat(const PreviewClock& clock);
void pauseClock(PreviewClock& clock);
void resumeClock(PreviewClock& clock);
// The clock (and the music) from beat on, paused or playing as it was.
void setClockBeat(PreviewClock& clock, double beat);
