// show_stream_writer.cpp — the encoding of a show into its record, value, image-size and PNG
// streams, in the order the loader consumes them.
#include "tools/showc/show_stream_writer.h"

#include <cmath>
#include <cstring>

#include "tools/showc/float_text.h"

namespace {

// Encodes a ShowModel into four byte streams, little-endian whatever the host's byte order. The
// streams carry no tags or offsets: a reader finds its way by the counts written ahead of the
// data, so the order of the loops in writeShowStreams is the format. Times are stored as
// differences that reachingDelta has tried out in float arithmetic, and a count or time that
// cannot be stored throws a ShowError through fail.
void put16(std::vector<uint8_t>& out, uint32_t value) {
  out.push_back(static_cast<uint8_t>(value));
  out.push_back(static_cast<uint8_t>(value >> 8));
}

void put32(std::vector<uint8_t>& out, uint32_t value) {
  for (int i = 0; i < 4; ++i) out.push_back(static_cast<uint8_t>(value >> (8 * i)));
}

// Copies the bit pattern, so the sign of zero survives.
void putFloat(std::vector<uint8_t>& out, float value) {
  uint32_t bits;
  std::memcpy(&bits, &value, sizeof bits);
  put32(out, bits);
}

[[noreturn]] void fail(const ShowModel& model, int line, const std::string& message) {
  throw ShowError(model.sourceName + ":" + std::to_string(line) + ": " + message);
}

// Refuses instead of wrapping: put16 keeps the low 16 bits, and 65536 would be stored as 0.
void putCount(const ShowModel& model, std::vector<uint8_t>& out, size_t count, int line, const char* what) {
  if (count > 65535) fail(model, line, std::string("too many ") + what + " for a 16-bit count");
  put16(out, static_cast<uint32_t>(count));
}

// Emits the delta that makes the loader's float running sum land exactly on target.
float deltaTo(const ShowModel& model, float from, float target, int line, const char* what) {
  float delta;
  if (!reachingDelta(from, target, delta)) {
    // The sum a plain difference would give, shown to the author as a value to use instead.
    float nearest = from + (target - from);
    fail(model, line,
         std::string(what) + " " + floatText(target) +
             " cannot be reached exactly in single precision from " + floatText(from) +
             "; the nearest value that can is " + floatText(nearest));
  }
  return delta;
}

}  // namespace

// Returns false when no delta is found, and delta is then left unset. From 16777216 to 0.1 the
// guess rounds to -16777216 and gives 0, while its upper neighbour gives 1, so 0.1 is refused. A
// difference that overflows, or a NaN, is refused before the search.
bool reachingDelta(float from, float target, float& delta) {
  float guess = target - from;
  if (!std::isfinite(guess)) return false;
  // float(target - from) is exact for nearby values; far apart, a neighbour of it may be the
  // one whose rounded sum lands on target.
  float up = guess, down = guess;
  for (int step = 0; step < 64; ++step) {
    // The comparison alone takes 0 and -0 for equal, hence the sign test; -0 cannot be reached
    // from 0.
    if (from + up == target && std::signbit(from + up) == std::signbit(target)) {
      delta = up;
      return true;
    }
    if (from + down == target && std::signbit(from + down) == std::signbit(target)) {
      delta = down;
      return true;
    }
    up = std::nextafter(up, INFINITY);
    down = std::nextafter(down, -INFINITY);
  }
  return false;
}

ShowStreams writeShowStreams(const ShowModel& model) {
  ShowStreams s;
  const std::vector<ShowClip>& clips = model.clips;
  int firstLine = clips.empty() ? 1 : clips[0].line;

  // clips must hold at least nodeCount entries, since the loops below index the nodes' clips
  // without a check.
  putCount(model, s.records, model.nodeCount, firstLine, "nodes");
  putCount(model, s.records, clips.size(), firstLine, "clips");
  putCount(model, s.records, model.parameters.size(), 1, "parameters");
  for (uint32_t i = 0; i < model.nodeCount; ++i) put16(s.records, clips[i].nodeType);
  for (const ShowParameter& p : model.parameters) put16(s.records, static_cast<uint32_t>(p.defaults.size()));
  for (const ShowClip& c : clips) put16(s.records, c.blendMode);
  for (const ShowClip& c : clips) put16(s.records, c.interpolation);
  for (const ShowClip& c : clips) putCount(model, s.records, c.tracks.size(), c.line, "tracks");
  for (const ShowClip& c : clips)
    for (const ShowTrack& t : c.tracks) put16(s.records, t.parameter);
  for (const ShowClip& c : clips)
    for (const ShowTrack& t : c.tracks) putCount(model, s.records, t.keys.size(), t.line, "keys");
  for (const ShowClip& c : clips) {
    // Flags on keys of other clips are dropped, so a reader must know the interpolation before it
    // gets here.
    if (c.interpolation != interpolationHermiteKind) continue;
    for (const ShowTrack& t : c.tracks)
      for (const ShowKey& k : t.keys) put16(s.records, k.flags);
  }
  putCount(model, s.records, model.imageArrays.size(), 1, "image arrays");
  for (uint32_t i = 0; i < model.nodeCount; ++i)
    putCount(model, s.records, clips[i].links.size(), clips[i].line, "links");
  for (uint32_t i = 0; i < model.nodeCount; ++i)
    for (const ShowLink& l : clips[i].links) put16(s.records, l.kind);
  for (uint32_t i = 0; i < model.nodeCount; ++i)
    for (const ShowLink& l : clips[i].links) put16(s.records, l.value);

  // Starts form one chain across all clips: 4, 8, 6 are stored as 4, 4, -2.
  float running = 0.0f;
  for (const ShowClip& c : clips) {
    putFloat(s.values, deltaTo(model, running, c.start, c.line, "the clip start"));
    running = c.start;
  }
  // Each end counts from its own clip's start, so 4 to 12 is stored as 8.
  for (const ShowClip& c : clips) putFloat(s.values, deltaTo(model, c.start, c.end, c.line, "the clip end"));
  for (const ShowClip& c : clips)
    for (const ShowTrack& t : c.tracks) {
      // The sum begins again at 0 for every track: keys at 0, 2, 5 give 0, 2, 3.
      float time = 0.0f;
      for (const ShowKey& k : t.keys) {
        putFloat(s.values, deltaTo(model, time, k.time, k.line, "the key time"));
        time = k.time;
      }
    }
  for (const ShowClip& c : clips)
    for (const ShowTrack& t : c.tracks)
      for (const ShowKey& k : t.keys)
        for (float v : k.values) putFloat(s.values, v);
  for (const ShowParameter& p : model.parameters)
    for (float v : p.defaults) putFloat(s.values, v);

  for (const ShowImageArray& a : model.imageArrays) {
    // Two layers of 100 and 250 bytes give 2, 100, 250. The pictures are joined without separators
    // below, so these sizes are what divides them.
    put32(s.imageSizes, static_cast<uint32_t>(a.layers.size()));
    for (const std::vector<uint8_t>& layer : a.layers)
      put32(s.imageSizes, static_cast<uint32_t>(layer.size()));
  }
  for (const ShowImageArray& a : model.imageArrays)
    for (const std::vector<uint8_t>& layer : a.layers) s.png.insert(s.png.end(), layer.begin(), layer.end());
  return s;
}
