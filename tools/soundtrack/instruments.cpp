// instruments.cpp — the soundtrack's voices: drums, basses, pads, plucks and leads.
#include <algorithm>
#include <cmath>

#include "tools/soundtrack/synth.h"

// Synthesizes notes and hits and sums them into a shared Mix. makeMix sizes the buffers first; a
// voice then turns its beat into a start frame and, sample by sample, takes oscillators or noise
// through an envelope, mostly by way of a Filter, to add. There the Route's gain, pan and ducking
// apply, and the result goes to the dry, reverb and echo buffers. kick also writes mix.duck, which
// add reads at that moment, so kicks have to be rendered before the voices that duck. Oscillator
// and filter state lives inside one call, so notes overlap by plain addition.
double midiHertz(double note) { return 440.0 * std::pow(2.0, (note - 69.0) / 12.0); }

namespace {

const double pi = 3.14159265358979323846;

// A fixed-seed generator: the render is the same on every build.
struct Noise {
  // Must not be zero: the shifts and XORs would leave it at zero, and next would return −1 for
  // ever.
  uint32_t state;
  float next() {
    state ^= state << 13;
    state ^= state >> 17;
    state ^= state << 5;
    return static_cast<float>(state) / 2147483648.0f - 1.0f;
  }
};

// The same beat and salt repeat the same noise, while different salts separate sounds on one beat,
// such as the two sides of crash with 6 and 7. The unsigned arithmetic wraps, and the final 1
// keeps frame 0 with salt 0 from seeding zero.
uint32_t seedFor(double beat, int salt) {
  return static_cast<uint32_t>(beatFrame(beat)) * 2654435761u + static_cast<uint32_t>(salt) * 40503u + 1u;
}

// The correction that removes the aliasing of a hard edge in a phase-wrapped oscillator.
double polyBlep(double t, double dt) {
  // t is the phase from 0 to 1 and dt its step per sample. In the step after the wrap the
  // correction runs from −1 back to 0; the second branch covers the step before the wrap, rising
  // from 0 to 1.
  if (t < dt) {
    t /= dt;
    return t + t - t * t - 1.0;
  }
  if (t > 1.0 - dt) {
    t = (t - 1.0) / dt;
    return t * t + t + t + 1.0;
  }
  return 0.0;
}

struct Saw {
  double phase = 0;
  double next(double hertz) {
    double dt = hertz / sampleRate;
    // At phase 0 the raw ramp is −1 and polyBlep gives −1, so the output is 0, halfway through the
    // jump from 1 down to −1.
    double value = 2.0 * phase - 1.0 - polyBlep(phase, dt);
    phase += dt;
    if (phase >= 1.0) phase -= 1.0;
    return value;
  }
};

struct Square {
  double phase = 0;
  double next(double hertz) {
    double dt = hertz / sampleRate;
    double value = (phase < 0.5 ? 1.0 : -1.0) + polyBlep(phase, dt);
    // The square also falls at phase 0.5, so the correction is applied again with the phase
    // shifted by half a cycle and the sign reversed.
    double half = phase + 0.5;
    if (half >= 1.0) half -= 1.0;
    value -= polyBlep(half, dt);
    phase += dt;
    if (phase >= 1.0) phase -= 1.0;
    return value;
  }
};

// Trapezoidal state-variable filter: stays stable when the cutoff moves every few samples.
struct Filter {
  // The integrator states carry over between samples; tune leaves them alone, so a cutoff sweep
  // does not restart the filter.
  double ic1 = 0, ic2 = 0;
  // With these zeros run returns 0, so tune has to come first.
  double a1 = 0, a2 = 0, a3 = 0, k = 1;
  double band = 0, high = 0;  // the other outputs of the last run
  void tune(double hertz, double resonance) {
    hertz = std::clamp(hertz, 20.0, sampleRate * 0.45);
    double g = std::tan(pi * hertz / sampleRate);
    // k is the damping: resonance 0 gives 2, 0.6 gives 0.8, and 1 would give 0, a filter that
    // rings on undamped.
    k = 2.0 - 2.0 * resonance;
    a1 = 1.0 / (1.0 + g * (g + k));
    a2 = g * a1;
    a3 = g * a2;
  }
  double run(double input) {  // the low-pass output
    double v3 = input - ic2;
    double v1 = a1 * ic1 + a2 * v3;
    double v2 = ic2 + a2 * ic1 + a3 * v3;
    // The trapezoidal rule moves a state by twice its distance to the new value. v1 and v2 both
    // need the old states, so they are computed before either changes.
    ic1 = 2.0 * v1 - ic1;
    ic2 = 2.0 * v2 - ic2;
    band = v1;
    high = input - k * v1 - v2;
    return v2;
  }
};

// Attack, hold at full level until the note's end, then release; every edge is a ramp so no
// voice starts or stops with a click.
double gate(double t, double attack, double length, double release) {
  if (t < 0) return 0;
  double level = t < attack ? t / attack : 1.0;
  // The release multiplies the attack level instead of replacing it, so a note shorter than its
  // attack fades from wherever it had got to. Halfway through the release r is 0.5 and the factor
  // 0.25.
  if (t > length) {
    double r = (t - length) / release;
    level *= r >= 1.0 ? 0.0 : (1.0 - r) * (1.0 - r);
  }
  return level;
}

void add(Mix& mix, long frame, double left, double right, const Route& route) {
  // Voices leave the bounds check of their samples to this line; a tail past the end of the mix is
  // dropped here.
  if (frame < 0 || frame >= mix.frames) return;
  double duck = 1.0 - route.duckDepth * mix.duck[frame];
  // Equal-power panning: pan 0 gives both sides 0.707, −1 gives 1 and 0. Outside −1 to 1 a square
  // root would get a negative input and put NaN into the mix.
  double leftGain = route.gain * duck * std::sqrt(0.5 * (1.0 - route.pan));
  double rightGain = route.gain * duck * std::sqrt(0.5 * (1.0 + route.pan));
  float l = static_cast<float>(left * leftGain);
  float r = static_cast<float>(right * rightGain);
  mix.dry[0][frame] += l;
  mix.dry[1][frame] += r;
  mix.reverb[0][frame] += l * route.reverb;
  mix.reverb[1][frame] += r * route.reverb;
  mix.echo[0][frame] += l * route.echo;
  mix.echo[1][frame] += r * route.echo;
}

void addMono(Mix& mix, long frame, double value, const Route& route) { add(mix, frame, value, value, route); }

long framesOf(double seconds) { return static_cast<long>(seconds * sampleRate); }

}  // namespace

// The buffers that add touches all get mix.frames samples, because add checks a frame against that
// count once and then indexes each of them.
Mix makeMix(double seconds) {
  Mix mix;
  mix.frames = framesOf(seconds);
  for (int c = 0; c < 2; ++c) {
    mix.dry[c].assign(mix.frames, 0.0f);
    mix.reverb[c].assign(mix.frames, 0.0f);
    mix.echo[c].assign(mix.frames, 0.0f);
  }
  mix.duck.assign(mix.frames, 0.0f);
  return mix;
}

void kick(Mix& mix, double beat, float velocity) {
  long start = beatFrame(beat);
  // The ducking envelope: a short ramp down, then an exponential recovery by the next beat.
  for (long i = 0; i < framesOf(secondsPerBeat); ++i) {
    double t = static_cast<double>(i) / sampleRate;
    // Reaches 1 at 4 ms, then falls with an 85 ms time constant, to about 0.37 at 89 ms.
    double d = t < 0.004 ? t / 0.004 : std::exp(-(t - 0.004) / 0.085);
    long frame = start + i;
    if (frame < mix.frames) mix.duck[frame] = std::max(mix.duck[frame], static_cast<float>(d));
  }
  const Route route = {0.6f * velocity, 0.0f, 0.02f, 0.0f, 0.0f};
  Noise noise = {seedFor(beat, 1)};
  Filter clickFilter;
  clickFilter.tune(3500, 0.2);
  double phase = 0;
  for (long i = 0; i < framesOf(0.42); ++i) {
    double t = static_cast<double>(i) / sampleRate;
    // The pitch drops from 207 Hz toward 47 Hz, so the phase is accumulated step by step; the sine
    // of frequency times time would bend the pitch wrongly.
    double hertz = 47.0 + 120.0 * std::exp(-t / 0.028) + 40.0 * std::exp(-t / 0.004);
    phase += 2.0 * pi * hertz / sampleRate;
    double body = std::sin(phase) * std::exp(-t / 0.24) * std::min(1.0, t / 0.0008);
    // At 0.34 s the body still stands at about a quarter of its level, so the last 80 ms ramp it
    // to zero before the loop stops.
    double tail = t > 0.34 ? 1.0 - (t - 0.34) / 0.08 : 1.0;
    double click = clickFilter.run(noise.next()) * std::exp(-t / 0.0025) * 0.35;
    // Soft clipping, scaled so that 1 stays 1: an input of 0.5 becomes about 0.72.
    double value = std::tanh(1.6 * (body * tail + click)) / std::tanh(1.6);
    addMono(mix, start + i, value, route);
  }
}

void clap(Mix& mix, double beat, float velocity) {
  long start = beatFrame(beat);
  const Route route = {0.5f * velocity, 0.05f, 0.35f, 0.0f, 0.0f};
  Noise noise = {seedFor(beat, 2)};
  Filter filter;
  filter.tune(1300, 0.55);
  for (long i = 0; i < framesOf(0.35); ++i) {
    double t = static_cast<double>(i) / sampleRate;
    // Three quick strikes before the tail, as a hand clap is several hands.
    double strikes = 0;
    // The strikes start at 0, 9 and 18 ms and last 9 ms, by which time they have decayed to about
    // 5 %.
    for (int s = 0; s < 3; ++s) {
      double u = t - s * 0.009;
      if (u >= 0 && u < 0.009) strikes += std::exp(-u / 0.003) * std::min(1.0, u / 0.0005);
    }
    double u = t - 0.018;
    double tail = u >= 0 ? std::exp(-u / 0.075) * std::min(1.0, u / 0.001) : 0.0;
    filter.run(noise.next());
    double value = filter.band * (strikes * 0.8 + tail) * 2.2;
    double fade = t > 0.3 ? 1.0 - (t - 0.3) / 0.05 : 1.0;
    addMono(mix, start + i, value * fade, route);
  }
}

void snare(Mix& mix, double beat, float velocity) {
  long start = beatFrame(beat);
  const Route route = {0.38f * velocity, -0.05f, 0.3f, 0.0f, 0.0f};
  Noise noise = {seedFor(beat, 3)};
  Filter filter;
  filter.tune(4200, 0.1);
  double phase = 0;
  for (long i = 0; i < framesOf(0.25); ++i) {
    double t = static_cast<double>(i) / sampleRate;
    phase += 2.0 * pi * (185.0 + 60.0 * std::exp(-t / 0.01)) / sampleRate;
    double attack = std::min(1.0, t / 0.0008);
    double tone = std::sin(phase) * std::exp(-t / 0.045);
    filter.run(noise.next());
    double rattle = (filter.high * 0.6 + filter.band * 0.8) * std::exp(-t / 0.07);
    double fade = t > 0.2 ? 1.0 - (t - 0.2) / 0.05 : 1.0;
    addMono(mix, start + i, (tone * 0.7 + rattle) * attack * fade, route);
  }
}

void hat(Mix& mix, double beat, float velocity, bool open) {
  long start = beatFrame(beat);
  const Route route = {0.32f * velocity, 0.25f, 0.08f, 0.0f, 0.0f};
  Noise noise = {seedFor(beat, open ? 5 : 4)};
  Filter filter;
  filter.tune(7800, 0.3);
  double decay = open ? 0.16 : 0.03;
  double length = open ? 0.4 : 0.09;
  for (long i = 0; i < framesOf(length); ++i) {
    double t = static_cast<double>(i) / sampleRate;
    filter.run(noise.next());
    // The decay alone would leave about 5 % of the closed hat and 8 % of the open one at the end,
    // so the last 20 ms ramp to zero.
    double fade = t > length - 0.02 ? (length - t) / 0.02 : 1.0;
    double value = filter.high * std::exp(-t / decay) * std::min(1.0, t / 0.0005) * fade;
    addMono(mix, start + i, value, route);
  }
}

void crash(Mix& mix, double beat, float velocity) {
  long start = beatFrame(beat);
  const Route route = {0.3f * velocity, 0.0f, 0.3f, 0.0f, 0.0f};
  Noise left = {seedFor(beat, 6)}, right = {seedFor(beat, 7)};
  Filter filterLeft, filterRight;
  filterLeft.tune(5200, 0.25);
  filterRight.tune(5600, 0.25);
  const double length = 2.4;
  for (long i = 0; i < framesOf(length); ++i) {
    double t = static_cast<double>(i) / sampleRate;
    filterLeft.run(left.next());
    filterRight.run(right.next());
    double envelope = (0.6 * std::exp(-t / 0.12) + 0.4 * std::exp(-t / 0.7)) * std::min(1.0, t / 0.001);
    double fade = t > length - 0.3 ? (length - t) / 0.3 : 1.0;
    add(mix, start + i, filterLeft.high * envelope * fade, filterRight.high * envelope * fade, route);
  }
}

void riser(Mix& mix, double beat, double length, float velocity) {
  long start = beatFrame(beat);
  // Taken as the difference of two beat frames, so the sweep ends on the very frame where sounds
  // on the closing beat start.
  long frames = beatFrame(beat + length) - start;
  const Route route = {0.22f * velocity, 0.0f, 0.45f, 0.1f, 0.0f};
  Noise left = {seedFor(beat, 8)}, right = {seedFor(beat, 9)};
  Filter filterLeft, filterRight;
  for (long i = 0; i < frames; ++i) {
    double u = static_cast<double>(i) / frames;
    // Retuning every 16 samples spares a tan per sample; i = 0 is included, so the filters are
    // tuned before their first run.
    if (i % 16 == 0) {
      double hertz = 300.0 * std::pow(30.0, u);
      filterLeft.tune(hertz, 0.6);
      filterRight.tune(hertz * 1.07, 0.6);
    }
    filterLeft.run(left.next());
    filterRight.run(right.next());
    // Rises to full just before the downbeat, then a few milliseconds down to silence.
    double level = u * u * (u > 0.985 ? (1.0 - u) / 0.015 : 1.0);
    add(mix, start + i, filterLeft.band * level, filterRight.band * level, route);
  }
}

void bass(Mix& mix, double beat, double length, int note, float velocity) {
  long start = beatFrame(beat);
  double hold = beatSeconds(length);
  const double release = 0.03;
  const Route route = {0.38f * velocity, 0.0f, 0.0f, 0.0f, 0.55f};
  double hertz = midiHertz(note);
  Saw saw, detuned;
  // An offset phase keeps the two saws from starting in step; the 0.4 % detune below makes them
  // drift, about 0.44 cycles a second at 110 Hz.
  detuned.phase = 0.37;
  Filter filter;
  double sub = 0;
  for (long i = 0; i < framesOf(hold + release); ++i) {
    double t = static_cast<double>(i) / sampleRate;
    if (i % 16 == 0) filter.tune(220.0 + 1700.0 * std::exp(-t / 0.07), 0.35);
    double raw = 0.5 * saw.next(hertz) + 0.5 * detuned.next(hertz * 1.004);
    sub += 2.0 * pi * hertz / sampleRate;
    // The sine bypasses the filter, so the low end holds steady while the cutoff falls from 1920
    // Hz toward 220 Hz.
    double value = filter.run(raw) + 0.3 * std::sin(sub);
    addMono(mix, start + i, value * gate(t, 0.003, hold, release), route);
  }
}

void subBass(Mix& mix, double beat, double length, int note, float velocity) {
  long start = beatFrame(beat);
  double hold = beatSeconds(length);
  const double release = 0.35;  // short, so that one note does not beat against the next
  const Route route = {0.3f * velocity, 0.0f, 0.0f, 0.0f, 0.0f};
  double hertz = midiHertz(note);
  double phase = 0;
  for (long i = 0; i < framesOf(hold + release); ++i) {
    double t = static_cast<double>(i) / sampleRate;
    phase += 2.0 * pi * hertz / sampleRate;
    double value = std::sin(phase) + 0.15 * std::sin(2.0 * phase);
    addMono(mix, start + i, value * gate(t, 0.15, hold, release), route);
  }
}

void pad(Mix& mix, double beat, double length, const std::vector<int>& notes, float velocity,
         float cutoffStart, float cutoffEnd, double release) {
  long start = beatFrame(beat);
  double hold = beatSeconds(length);
  long frames = framesOf(hold + release);
  const int voices = 5;
  const double detune[voices] = {-0.13, -0.06, 0.0, 0.07, 0.14};  // semitones
  const float pans[voices] = {-0.8f, 0.45f, 0.0f, -0.45f, 0.8f};
  const Route route = {0.12f * velocity, 0.0f, 0.45f, 0.0f, 0.6f};
  for (size_t n = 0; n < notes.size(); ++n) {
    Saw saws[voices];
    // Scattered but repeatable start phases, mapped from −1..1 to 0..1, keep the voices from
    // peaking together at the onset.
    Noise phases = {seedFor(beat, 20 + static_cast<int>(n))};
    for (Saw& saw : saws) saw.phase = 0.5 * (phases.next() + 1.0);
    double hertz[voices];
    for (int v = 0; v < voices; ++v) hertz[v] = midiHertz(notes[n] + detune[v]);
    Filter left, right;
    for (long i = 0; i < frames; ++i) {
      double t = static_cast<double>(i) / sampleRate;
      if (i % 16 == 0) {
        double u = std::min(1.0, t / hold);
        // The sweep is geometric, so both cutoffs must be above zero: 5000 to 900 passes about
        // 2121 Hz halfway. u stays at 1 through the release, which holds the end cutoff.
        double cutoff = cutoffStart * std::pow(cutoffEnd / cutoffStart, u);
        left.tune(cutoff, 0.15);
        right.tune(cutoff, 0.15);
      }
      double l = 0, r = 0;
      for (int v = 0; v < voices; ++v) {
        double s = saws[v].next(hertz[v]);
        l += s * std::sqrt(0.5 * (1.0 - pans[v]));
        r += s * std::sqrt(0.5 * (1.0 + pans[v]));
      }
      double level = gate(t, 0.18, hold, release);
      add(mix, start + i, left.run(l) * level, right.run(r) * level, route);
    }
  }
}

void stab(Mix& mix, double beat, const std::vector<int>& notes, float velocity) {
  long start = beatFrame(beat);
  const int voices = 3;
  const double detune[voices] = {-0.1, 0.0, 0.1};
  const float pans[voices] = {-0.6f, 0.0f, 0.6f};
  const Route route = {0.15f * velocity, 0.0f, 0.3f, 0.25f, 0.3f};
  for (size_t n = 0; n < notes.size(); ++n) {
    Saw saws[voices];
    double hertz[voices];
    for (int v = 0; v < voices; ++v) {
      // Fixed phases give a chord the same attack at each stab. They stay below 1 for up to four
      // notes, 0.62 + 0.3 = 0.92 at most, as polyBlep expects.
      saws[v].phase = 0.31 * v + 0.1 * n;
      hertz[v] = midiHertz(notes[n] + 12 + detune[v]);
    }
    Filter left, right;
    for (long i = 0; i < framesOf(0.3); ++i) {
      double t = static_cast<double>(i) / sampleRate;
      if (i % 16 == 0) {
        double cutoff = 500.0 + 5000.0 * std::exp(-t / 0.06);
        left.tune(cutoff, 0.2);
        right.tune(cutoff, 0.2);
      }
      double l = 0, r = 0;
      for (int v = 0; v < voices; ++v) {
        double s = saws[v].next(hertz[v]);
        l += s * std::sqrt(0.5 * (1.0 - pans[v]));
        r += s * std::sqrt(0.5 * (1.0 + pans[v]));
      }
      // The gate closes at 0.28 s, inside the 0.3 s loop, so the loop ends on silence.
      double level = gate(t, 0.002, 0.16, 0.12) * std::exp(-t / 0.15);
      add(mix, start + i, left.run(l) * level, right.run(r) * level, route);
    }
  }
}

void pluck(Mix& mix, double beat, int note, float velocity, float pan, float brightness) {
  long start = beatFrame(beat);
  const Route route = {0.19f * velocity, pan, 0.2f, 0.35f, 0.35f};
  double hertz = midiHertz(note);
  Saw saw;
  Square square;
  Filter filter;
  const double length = 0.32;
  for (long i = 0; i < framesOf(length); ++i) {
    double t = static_cast<double>(i) / sampleRate;
    if (i % 16 == 0) filter.tune(400.0 + brightness * 4200.0 * std::exp(-t / 0.045), 0.4);
    double raw = 0.6 * saw.next(hertz) + 0.4 * square.next(hertz * 0.5);
    // The two 0.05 values belong together: hold and release then add up to length, where the loop
    // stops.
    double level = gate(t, 0.002, length - 0.05, 0.05) * std::exp(-t / 0.12);
    addMono(mix, start + i, filter.run(raw) * level, route);
  }
}

void lead(Mix& mix, double beat, double length, int note, float velocity) {
  long start = beatFrame(beat);
  double hold = beatSeconds(length) * 0.92;
  const double release = 0.14;
  const Route route = {0.3f * velocity, 0.0f, 0.3f, 0.3f, 0.25f};
  const int voices = 3;
  const double detune[voices] = {-0.09, 0.0, 0.09};
  const float pans[voices] = {-0.5f, 0.0f, 0.5f};
  Saw saws[voices];
  for (int v = 0; v < voices; ++v) saws[v].phase = 0.23 * v;
  Square body;
  Filter left, right;
  for (long i = 0; i < framesOf(hold + release); ++i) {
    double t = static_cast<double>(i) / sampleRate;
    if (i % 16 == 0) {
      double cutoff = 2600.0 + 2400.0 * std::exp(-t / 0.12);
      left.tune(cutoff, 0.25);
      right.tune(cutoff, 0.25);
    }
    // Vibrato fades in on held notes only, as a singer's would.
    double depth = 0.12 * std::clamp((t - 0.25) / 0.3, 0.0, 1.0);
    // In semitones: nothing for the first 0.25 s, the full 0.12 from 0.55 s on.
    double bend = depth * std::sin(2.0 * pi * 5.3 * t);
    double l = 0, r = 0;
    for (int v = 0; v < voices; ++v) {
      double s = saws[v].next(midiHertz(note + detune[v] + bend));
      l += s * std::sqrt(0.5 * (1.0 - pans[v]));
      r += s * std::sqrt(0.5 * (1.0 + pans[v]));
    }
    double square = 0.5 * body.next(midiHertz(note - 12 + bend));
    double level = gate(t, 0.006, hold, release) * (0.8 + 0.2 * std::exp(-t / 0.1));
    add(mix, start + i, left.run(l + square) * level, right.run(r + square) * level, route);
  }
}

void bell(Mix& mix, double beat, double length, int note, float velocity) {
  long start = beatFrame(beat);
  double hold = beatSeconds(length);
  const double release = 0.8;
  const Route route = {0.2f * velocity, 0.0f, 0.6f, 0.4f, 0.0f};
  double hertz = midiHertz(note);
  double carrier = 0, modulator = 0;
  for (long i = 0; i < framesOf(hold + release); ++i) {
    double t = static_cast<double>(i) / sampleRate;
    modulator += 2.0 * pi * hertz * 2.0 / sampleRate;
    carrier += 2.0 * pi * hertz / sampleRate;
    // The modulation depth decays faster than the level, so a bright strike mellows toward a pure
    // sine.
    double index = 1.4 * std::exp(-t / 0.3);
    double value = std::sin(carrier + index * std::sin(modulator));
    double level = gate(t, 0.004, hold, release) * (0.4 + 0.6 * std::exp(-t / 0.5));
    addMono(mix, start + i, value * level, route);
  }
}
