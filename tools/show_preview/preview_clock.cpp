// preview_clock.cpp — the preview's clock over the music player or the monotonic clock.
#include "tools/show_preview/preview_clock.h"

#include <cmath>
#include <cstdio>

#include "audio/music_player.h"
#include "audio/show_clock.h"
#include "platform/platform.h"

namespace {

constexpr double beatsPerMillisecond = 138.0 / 60.0 / 1000.0;

// The first sample frame at or after beat, as the music player counts them, so that the music
// never plays from before the beat asked for.
uint32_t frameOfBeat(double beat) {
  return static_cast<uint32_t>(std::ceil(beat * 60.0 / 138.0 * musicSampleRate - 1e-6));
}

}  // namespace

void startPreviewClock(PreviewClock& clock, const char* musicPath) {
  clock = PreviewClock{};
  clock.paused = true;
  clock.anchorMilliseconds = platformMilliseconds();
  if (!startMusicFrom(musicPath)) {
    std::fprintf(stderr, "show-preview: without music the preview keeps time by the clock\n");
    return;
  }
  // The device is published once the playback thread has paused its first fill.
  uint64_t start = platformMilliseconds();
  while (!musicPlayer.device.load() && platformMilliseconds() - start < 5000) platformSleep(1);
  clock.music = musicPlayer.device.load() != nullptr;
}

double clockBeat(const PreviewClock& clock) {
  // Paused, the clock holds the beat it was set to exactly; the music holds within a sample.
  if (clock.paused) return clock.anchorBeat;
  if (clock.music) return showTimeFromSamples(musicPosition());
  return clock.anchorBeat +
         static_cast<double>(platformMilliseconds() - clock.anchorMilliseconds) * beatsPerMillisecond;
}

void pauseClock(PreviewClock& clock) {
  if (clock.paused) return;
  clock.anchorBeat = clockBeat(clock);
  clock.paused = true;
  if (clock.music) pauseMusic();
}

void resumeClock(PreviewClock& clock) {
  if (!clock.paused) return;
  clock.anchorMilliseconds = platformMilliseconds();
  clock.paused = false;
  if (clock.music) resumeMusic();
}

void setClockBeat(PreviewClock& clock, double beat) {
  clock.anchorBeat = beat;
  clock.anchorMilliseconds = platformMilliseconds();
  // A music player that does not answer leaves the clock where the music is.
  if (clock.music && !seekMusic(frameOfBeat(beat))) clock.music = false;
}
