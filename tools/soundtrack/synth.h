// synth.h — the soundtrack synthesizer's mix buffers, building blocks and instruments.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

const int sampleRate = 44100;
const double beatsPerMinute = 138.0;
const double secondsPerBeat = 60.0 / beatsPerMinute;

inline double beatSeconds(double beat) { return beat * secondsPerBeat; }
inline long beatFrame(double beat) { return static_cast<long>(beat * secondsPerBeat * sampleRate + 0.5); }
double midiHertz(double note);  // equal temperament, A4 = 440 Hz

// Three stereo buses: the dry sum and the sends to the reverb and to the echo, plus the
// kick's ducking envelope that sustained voices follow.
struct Mix {
  long frames = 0;
  std::vector<float> dry[2], reverb[2], echo[2];
  std::vector<float> duck;  // 0: no ducking, 1: full
};

Mix makeMix(double seconds);

// Where a voice goes: its level, pan (−1 left … 1 right), send levels and how deeply the
// kick ducks it.
struct Route {
  float gain;
  float pan;
  float reverb;
  float echo;
  float duckDepth;
};

// ---- Instruments (times in beats, pitches as MIDI note numbers) ---------------------------
void kick(Mix& mix, double beat, float velocity);
void clap(Mix& mix, double beat, float velocity);
void snare(Mix& mix, double beat, float velocity);
void hat(Mix& mix, double beat, float velocity, bool open);
void crash(Mix& mix, double beat, float velocity);
void riser(Mix& mix, double beat, double length, float velocity);
void bass(Mix& mix, double beat, double length, int note, float velocity);
void subBass(Mix& mix, double beat, double length, int note, float velocity);
// A chord of detuned saws; the low-pass cutoff glides from cutoffStart to cutoffEnd (Hz) over
// the chord, and release is in seconds.
void pad(Mix& mix, double beat, double length, const std::vector<int>& notes, float velocity,
         float cutoffStart, float cutoffEnd, double release);
void stab(Mix& mix, double beat, const std::vector<int>& notes, float velocity);
void pluck(Mix& mix, double beat, int note, float velocity, float pan, float brightness);
void lead(Mix& mix, double beat, double length, int note, float velocity);
void bell(Mix& mix, double beat, double length, int note, float velocity);

// ---- Effects and master ---------------------------------------------------------------
// Adds the reverb and echo returns to the dry bus, removes DC, fades the ending out and
// scales the peak to peakLevel. Returns interleaved stereo samples.
std::vector<float> masterMix(Mix& mix, double fadeStartSeconds, float peakLevel);
