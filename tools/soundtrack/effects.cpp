// effects.cpp — the soundtrack's reverb, ping-pong echo and master bus.
#include <algorithm>
#include <cmath>

#include "tools/soundtrack/synth.h"

namespace {

// A feedback comb with a one-pole low-pass in its loop, so the tail darkens as it fades.
struct Comb {
  std::vector<float> line;
  size_t at = 0;
  float memory = 0;
  float run(float input, float feedback, float damping) {
    float out = line[at];
    memory = out * (1.0f - damping) + memory * damping;
    line[at] = input + memory * feedback;
    at = (at + 1) % line.size();
    return out;
  }
};

struct Allpass {
  std::vector<float> line;
  size_t at = 0;
  float run(float input) {
    float delayed = line[at];
    float out = delayed - input;
    line[at] = input + delayed * 0.5f;
    at = (at + 1) % line.size();
    return out;
  }
};

// Eight parallel combs into four allpasses per channel; the right channel's lines are a
// little longer, which spreads the tail across the stereo field.
void addReverb(Mix& mix) {
  const int combLengths[8] = {1116, 1188, 1277, 1356, 1422, 1491, 1557, 1617};
  const int allpassLengths[4] = {556, 441, 341, 225};
  const int spread = 23;
  const float feedback = 0.86f, damping = 0.3f, wet = 0.22f;
  for (int c = 0; c < 2; ++c) {
    Comb combs[8];
    Allpass allpasses[4];
    for (int i = 0; i < 8; ++i) combs[i].line.assign(combLengths[i] + c * spread, 0.0f);
    for (int i = 0; i < 4; ++i) allpasses[i].line.assign(allpassLengths[i] + c * spread, 0.0f);
    std::vector<float>& send = mix.reverb[c];
    for (long i = 0; i < mix.frames; ++i) {
      float input = send[i] * 0.1f;
      float sum = 0;
      for (Comb& comb : combs) sum += comb.run(input, feedback, damping);
      for (Allpass& allpass : allpasses) sum = allpass.run(sum);
      mix.dry[c][i] += sum * wet;
    }
  }
}

// Dotted-eighth echoes that alternate between the channels, each repeat a little darker.
void addEcho(Mix& mix) {
  const long delay = static_cast<long>(0.75 * secondsPerBeat * sampleRate + 0.5);
  const float feedback = 0.42f, wet = 0.5f;
  std::vector<float> lines[2] = {std::vector<float>(delay, 0.0f), std::vector<float>(delay, 0.0f)};
  float memory[2] = {0, 0};
  long at = 0;
  for (long i = 0; i < mix.frames; ++i) {
    float left = lines[0][at], right = lines[1][at];
    memory[0] = 0.7f * left + 0.3f * memory[0];
    memory[1] = 0.7f * right + 0.3f * memory[1];
    // The left line is fed from the mono send and the right line's repeats; the right only
    // from the left's, which makes the echoes ping-pong.
    lines[0][at] = 0.5f * (mix.echo[0][i] + mix.echo[1][i]) + memory[1] * feedback;
    lines[1][at] = memory[0] * feedback;
    mix.dry[0][i] += left * wet;
    mix.dry[1][i] += right * wet;
    at = (at + 1) % delay;
  }
}

}  // namespace

std::vector<float> masterMix(Mix& mix, double fadeStartSeconds, float peakLevel) {
  addEcho(mix);
  addReverb(mix);
  std::vector<float> out(static_cast<size_t>(mix.frames) * 2);
  // A one-pole high-pass near 18 Hz keeps DC and subsonic drift out of the file.
  const double pole = std::exp(-2.0 * 3.14159265358979 * 18.0 / sampleRate);
  long fadeStart = static_cast<long>(fadeStartSeconds * sampleRate);
  float peak = 0;
  for (int c = 0; c < 2; ++c) {
    double previousIn = 0, previousOut = 0;
    for (long i = 0; i < mix.frames; ++i) {
      double in = mix.dry[c][i];
      double value = pole * (previousOut + in - previousIn);
      previousIn = in;
      previousOut = value;
      if (i >= fadeStart) {
        double u = static_cast<double>(i - fadeStart) / static_cast<double>(mix.frames - fadeStart);
        value *= (1.0 - u) * (1.0 - u);
      }
      out[2 * i + c] = static_cast<float>(value);
      peak = std::max(peak, std::abs(static_cast<float>(value)));
    }
  }
  float scale = peak > 0 ? peakLevel / peak : 1.0f;
  for (float& value : out) value *= scale;
  return out;
}
