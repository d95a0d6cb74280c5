// score.cpp — the composition: sections, chords, melodies and drum patterns of the soundtrack.
#include "tools/soundtrack/score.h"

#include <cstdint>
#include <vector>

#include "tools/soundtrack/synth.h"

namespace {

// The sections begin where the show's scenes change; the last chord resolves at beat 243
// and has rung out into the tail by beat 251, where the show ends.
struct Section {
  double start;
  double end;
};
const Section intro = {0, 35};
const Section rise = {35, 74};
const Section theme = {74, 99};
const Section breakdown = {99, 115};
const Section drop = {115, 147};
const Section turn = {147, 179};
const Section climax = {179, 211};
const Section resolution = {211, 251};

// ---- Harmony (A minor) -------------------------------------------------------------------
struct Chord {
  std::vector<int> notes;  // voiced around middle C, moving by the smallest steps
  int root;                // the bass note
};
const Chord am = {{57, 60, 64}, 45};
const Chord f = {{57, 60, 65}, 41};
const Chord c = {{55, 60, 64}, 48};
const Chord g = {{55, 59, 62}, 43};
const Chord dm = {{57, 62, 65}, 50};
const Chord e = {{56, 59, 64}, 40};
const Chord em = {{55, 59, 64}, 40};
const Chord esus = {{57, 59, 64}, 40};
const Chord amFinal = {{57, 60, 64, 69}, 45};

struct Change {
  double beat;
  double length;
  const Chord* chord;
};

// One line per phrase of the sections above, four bars at most.
// clang-format off
const Change changes[] = {
    {0, 4, &am},   {4, 4, &f},    {8, 4, &c},     {12, 4, &g},     // intro
    {16, 4, &am},  {20, 4, &f},   {24, 4, &c},    {28, 7, &g},
    {35, 4, &am},  {39, 4, &f},   {43, 4, &c},    {47, 4, &g},     // rise
    {51, 4, &am},  {55, 4, &f},   {59, 4, &c},    {63, 4, &g},
    {67, 4, &f},   {71, 3, &g},
    {74, 4, &am},  {78, 4, &f},   {82, 4, &c},    {86, 4, &g},     // theme
    {90, 4, &am},  {94, 4, &f},   {98, 1, &g},
    {99, 4, &f},   {103, 4, &c},  {107, 4, &dm},  {111, 4, &g},    // breakdown
    {115, 4, &am}, {119, 4, &f},  {123, 4, &c},   {127, 4, &g},    // drop
    {131, 4, &am}, {135, 4, &f},  {139, 4, &c},   {143, 4, &g},
    {147, 4, &dm}, {151, 4, &am}, {155, 4, &f},   {159, 4, &e},    // turn
    {163, 4, &dm}, {167, 4, &am}, {171, 4, &f},   {175, 4, &e},
    {179, 4, &am}, {183, 4, &f},  {187, 4, &c},   {191, 4, &g},    // climax
    {195, 4, &am}, {199, 4, &f},  {203, 4, &c},   {207, 4, &g},
    {211, 4, &f},  {215, 4, &g},  {219, 4, &em},  {223, 4, &am},   // resolution
    {227, 4, &f},  {231, 4, &g},  {235, 2, &esus}, {237, 6, &e},
    {243, 16, &amFinal},
};
// clang-format on

// ---- Melodies (beat within the phrase, length in beats, MIDI note) ----------------------
struct Note {
  double beat;
  double length;
  int note;
};

// The hook over Am F C G, and its answer.
const Note phraseA[] = {
    {0, 1.5, 76}, {1.5, 0.5, 74}, {2, 1, 72},    {3, 1, 76},                        // Am
    {4, 1.5, 77}, {5.5, 0.5, 76}, {6, 1, 72},    {7, 1, 69},                        // F
    {8, 1.5, 79}, {9.5, 0.5, 76}, {10, 1, 72},   {11, 0.5, 76},   {11.5, 0.5, 79},  // C
    {12, 2, 74},  {14, 1, 71},    {15, 0.5, 74}, {15.5, 0.5, 76},                   // G
};
const Note phraseB[] = {
    {0, 1.5, 81}, {1.5, 0.5, 79}, {2, 1, 76},     {3, 1, 72},                      // Am
    {4, 1.5, 81}, {5.5, 0.5, 79}, {6, 1, 77},     {7, 1, 76},                      // F
    {8, 1, 79},   {9, 0.5, 76},   {9.5, 0.5, 79}, {10, 1.5, 84}, {11.5, 0.5, 83},  // C
    {12, 1, 83},  {13, 1, 79},    {14, 2, 74},                                     // G
};
// Over Dm Am F E: the leading tone G# pulls back home.
const Note phraseTurn[] = {
    {0, 1.5, 77},  {1.5, 0.5, 76},  {2, 1, 74},  {3, 1, 69},   // Dm
    {4, 1.5, 72},  {5.5, 0.5, 74},  {6, 2, 76},                // Am
    {8, 1, 77},    {9, 1, 81},      {10, 1, 79}, {11, 1, 77},  // F
    {12, 1.5, 76}, {13.5, 0.5, 80}, {14, 1, 83}, {15, 1, 80},  // E
};
// The breakdown's quiet line over F C Dm G.
const Note phraseQuiet[] = {
    {0, 2, 69},  {2, 1, 72},  {3, 1, 77},   // F
    {4, 2, 76},  {6, 2, 67},                // C
    {8, 1, 65},  {9, 1, 69},  {10, 2, 74},  // Dm
    {12, 2, 71}, {14, 1, 74}, {15, 1, 79},  // G
};
// The way home: F G Em Am F G Esus E, landing on A.
const Note phraseHome[] = {
    {0, 2, 81},  {2, 1, 79},  {3, 1, 77},                // F
    {4, 2, 79},  {6, 1, 77},  {7, 1, 74},                // G
    {8, 2, 76},  {10, 1, 74}, {11, 1, 71},               // Em
    {12, 3, 72}, {15, 1, 76},                            // Am
    {16, 2, 77}, {18, 1, 76}, {19, 1, 72},               // F
    {20, 2, 74}, {22, 1, 71}, {23, 1, 74},               // G
    {24, 2, 76}, {26, 2, 76},                            // Esus E
    {28, 1, 68}, {29, 1, 71}, {30, 1, 74}, {31, 1, 71},  // E
    {32, 8, 69},                                         // A
};

template <size_t n>
void playLead(Mix& mix, const Note (&phrase)[n], double at, int transpose, float velocity,
              double until = 1e9) {
  for (const Note& note : phrase) {
    if (at + note.beat >= until) break;
    lead(mix, at + note.beat, note.length, note.note + transpose, velocity);
  }
}

template <size_t n>
void playBell(Mix& mix, const Note (&phrase)[n], double at, float velocity) {
  for (const Note& note : phrase) bell(mix, at + note.beat, note.length, note.note, velocity);
}

bool within(double beat, const Section& section) { return beat >= section.start && beat < section.end; }

// ---- Parts --------------------------------------------------------------------------------

void playPads(Mix& mix) {
  for (const Change& change : changes) {
    double at = change.beat;
    const std::vector<int>& notes = change.chord->notes;
    if (within(at, intro)) {
      // The filter opens across the intro.
      float from = static_cast<float>(700.0 + 2400.0 * at / intro.end);
      float to = static_cast<float>(700.0 + 2400.0 * (at + change.length) / intro.end);
      pad(mix, at, change.length, notes, 1.0f, from, to, 0.35);
    } else if (within(at, breakdown)) {
      pad(mix, at, change.length, notes, 0.9f, 1800.0f, 4200.0f, 0.5);
    } else if (within(at, resolution)) {
      bool last = change.chord == &amFinal;
      pad(mix, at, change.length, notes, last ? 1.0f : 0.9f, last ? 5000.0f : 2600.0f,
          last ? 900.0f : 3000.0f, last ? 6.0 : 0.35);
    } else {
      bool loud = within(at, drop) || within(at, climax);
      pad(mix, at, change.length, notes, loud ? 0.85f : 0.75f, loud ? 3200.0f : 2400.0f,
          loud ? 3200.0f : 2600.0f, 0.3);
    }
  }
}

void playBass(Mix& mix) {
  for (const Change& change : changes) {
    double at = change.beat;
    int root = change.chord->root;
    if (within(at, intro) || (within(at, rise) && at < 43)) continue;
    if (within(at, breakdown)) {
      subBass(mix, at, change.length, root - 12, 0.6f);
      continue;
    }
    if (change.chord == &amFinal) {
      subBass(mix, at, 10, root - 12, 0.9f);
      bass(mix, at, 1.5, root, 0.9f);
      continue;
    }
    if (within(at, theme) && at == 98) {
      bass(mix, at, 0.5, root, 1.0f);
      continue;
    }
    bool rolling = within(at, drop) || within(at, climax);
    bool held = within(at, resolution) && at >= 235;
    for (double beat = at; beat < at + change.length - 0.01; beat += 1.0) {
      if (held) {
        bass(mix, beat, 0.8, root, 0.8f);
      } else if (rolling) {
        // The galloping bass: three sixteenths between the kicks, each short of the next one.
        for (double sixteenth : {0.25, 0.5, 0.75})
          bass(mix, beat + sixteenth, 0.16, root, sixteenth == 0.5 ? 1.0f : 0.8f);
      } else {
        bass(mix, beat + 0.5, 0.32, root, 1.0f);
      }
    }
  }
}

void playArpeggio(Mix& mix) {
  // Up through the chord and an octave above, then back down, in sixteenths.
  const int pattern[8] = {0, 1, 2, 3, 4, 5, 4, 2};
  for (const Change& change : changes) {
    double at = change.beat;
    bool playing =
        (within(at, intro) && at >= 8) || within(at, rise) || within(at, turn) || within(at, climax);
    if (!playing) continue;
    std::vector<int> tones = change.chord->notes;
    for (int i = 0; i < 3; ++i) tones.push_back(change.chord->notes[i] + 12);
    int steps = static_cast<int>(change.length * 4);
    for (int step = 0; step < steps; ++step) {
      double beat = at + step * 0.25;
      float brightness = within(at, intro) ? static_cast<float>(0.15 + 0.6 * beat / intro.end) : 0.9f;
      float velocity = step % 4 == 0 ? 1.0f : 0.75f;
      float pan = step % 2 == 0 ? -0.35f : 0.35f;
      pluck(mix, beat, tones[pattern[step % 8]] + 12, within(at, climax) ? 0.8f * velocity : velocity, pan,
            brightness);
    }
  }
}

void playStabs(Mix& mix) {
  for (const Change& change : changes) {
    double at = change.beat;
    if (!within(at, drop) && !within(at, climax)) continue;
    for (double beat = at; beat < at + change.length - 0.01; beat += 1.0) {
      stab(mix, beat + 0.5, change.chord->notes, beat - at == 3 ? 0.8f : 1.0f);
    }
  }
}

void playMelodies(Mix& mix) {
  playLead(mix, phraseA, 74, 0, 0.9f);
  playLead(mix, phraseB, 90, 0, 0.9f, 98);
  playBell(mix, phraseQuiet, 99, 0.9f);
  playLead(mix, phraseA, 115, 0, 1.0f);
  playLead(mix, phraseB, 131, 0, 1.0f);
  playLead(mix, phraseTurn, 147, 0, 0.95f);
  playLead(mix, phraseTurn, 163, 0, 0.95f);
  // The climax doubles the hook an octave up.
  playLead(mix, phraseA, 179, 0, 0.9f);
  playLead(mix, phraseA, 179, 12, 0.55f);
  playLead(mix, phraseB, 195, 0, 0.9f);
  playLead(mix, phraseB, 195, 12, 0.55f);
  playLead(mix, phraseHome, 211, 0, 0.9f);
  bell(mix, 243, 8, 81, 0.6f);
}

// Sixteenth snare hits over the given beats, growing louder toward the downbeat.
void snareRoll(Mix& mix, double from, double to, float quiet, float loud) {
  for (double beat = from; beat < to - 0.01; beat += 0.25) {
    double u = (beat - from) / (to - from);
    snare(mix, beat, static_cast<float>(quiet + (loud - quiet) * u));
  }
}

// A drummer never hits two hats alike: a fixed, small spread of levels per position.
float humanize(double beat) {
  uint32_t h = static_cast<uint32_t>(beat * 4.0 + 0.5) * 2246822519u;
  h ^= h >> 15;
  return 0.88f + 0.24f * static_cast<float>(h % 1000u) / 1000.0f;
}

// Four on the floor with claps on two and four and off-beat hats; `busy` adds sixteenths.
void groove(Mix& mix, double from, double to, bool claps, bool busy, bool openHats) {
  for (double beat = from; beat < to - 0.01; beat += 1.0) {
    int inBar = static_cast<int>(beat - from) % 4;
    kick(mix, beat, 1.0f);
    if (claps && (inBar == 1 || inBar == 3)) clap(mix, beat, 1.0f);
    hat(mix, beat + 0.5, 0.9f * humanize(beat + 0.5), openHats);
    if (busy) {
      hat(mix, beat + 0.25, 0.45f * humanize(beat + 0.25), false);
      hat(mix, beat + 0.75, 0.55f * humanize(beat + 0.75), false);
    }
  }
}

void playDrums(Mix& mix) {
  // Intro: the riser and roll bring in the beat.
  riser(mix, 27, 8, 0.9f);
  snareRoll(mix, 31, 35, 0.2f, 0.8f);

  // Rise: kick alone, then claps, then a fill over the last three beats.
  crash(mix, 35, 1.0f);
  groove(mix, 35, 51, false, false, false);
  groove(mix, 51, 71, true, false, false);
  for (double beat = 71; beat < 74; beat += 1.0) kick(mix, beat, 1.0f);
  snareRoll(mix, 71, 74, 0.35f, 1.0f);
  riser(mix, 67, 7, 0.6f);

  // Theme: the full groove; the one-beat bar at its end is a stop.
  crash(mix, 74, 1.0f);
  groove(mix, 74, 98, true, true, true);
  crash(mix, 90, 0.7f);
  kick(mix, 98, 1.0f);
  snare(mix, 98, 0.9f);
  snare(mix, 98.5, 0.7f);
  snare(mix, 98.75, 0.8f);

  // Breakdown: no kick; a long crash, then the build.
  crash(mix, 99, 1.2f);
  riser(mix, 107, 8, 1.0f);
  for (double beat = 111; beat < 113; beat += 0.5) snare(mix, beat, 0.45f);
  snareRoll(mix, 113, 115, 0.5f, 1.0f);

  // Drop, turn and climax: the groove at full strength, crashes every eight bars' start
  // and half, and a fill into each next part.
  for (const Section* section : {&drop, &turn, &climax}) {
    crash(mix, section->start, 1.0f);
    crash(mix, section->start + 16, 0.7f);
    groove(mix, section->start, section->end, true, true, section != &turn);
    snareRoll(mix, section->end - 2, section->end, 0.3f, 0.85f);
  }

  // Resolution: the groove thins out, the kick stops before the last cadence and returns
  // once, on the resolving chord.
  crash(mix, 211, 1.0f);
  groove(mix, 211, 227, true, true, false);
  groove(mix, 227, 235, true, false, false);
  for (double beat = 235; beat < 239; beat += 1.0) hat(mix, beat + 0.5, 0.6f, false);
  snareRoll(mix, 239, 243, 0.15f, 0.6f);
  riser(mix, 237, 6, 0.7f);
  kick(mix, 243, 1.0f);
  crash(mix, 243, 1.1f);
}

}  // namespace

const double soundtrackSeconds = 122.0;  // the show ends at beat 251 (109 s); the tail rings out

std::vector<float> renderSoundtrack() {
  Mix mix = makeMix(soundtrackSeconds);
  // The drums go first: the kicks lay down the ducking envelope the other parts follow.
  playDrums(mix);
  playPads(mix);
  playBass(mix);
  playArpeggio(mix);
  playStabs(mix);
  playMelodies(mix);
  return masterMix(mix, beatSeconds(262), 0.84f);
}
