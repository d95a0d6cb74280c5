// show_stream_reader.cpp — the decoding of the record, value, image-size and PNG streams,
// bounds-checked entry by entry.
#include "tools/showdump/show_stream_reader.h"

#include <cmath>
#include <cstring>

#include "tools/showc/link_checks.h"
#include "tools/showc/picture_cost.h"

namespace {

// Decodes four byte streams into a ShowModel and stops at the first fault with a ShowError. Three
// Cursors walk the record, value and image size entries, moving forward only, while the PNG bytes
// are cut up by a running offset. A stream holds one field for all its clips, tracks or keys
// before the next field starts, so the order of the reads is the format itself: counts come first
// and size the vectors that later loops fill. Swapping two loops that read the same stream would
// decode entries as the wrong field.
struct Cursor {
  const char* stream;
  const std::vector<uint8_t>& bytes;
  size_t entrySize;
  size_t at = 0;  // entries read

  size_t count() const { return bytes.size() / entrySize; }

  // Builds the value from the lowest byte up, whatever the machine's own byte order: with two-byte
  // entries, 0x34 0x12 gives 0x1234. The field and index serve only the message; the position
  // comes from the entries read so far.
  uint32_t next(const char* field, size_t index) {
    if (at >= count())
      throw ShowError("the " + std::string(stream) + " ends at entry " + std::to_string(at) +
                      ", inside the " + field + " (entry " + std::to_string(index) +
                      " of that field is missing)");
    uint32_t value = 0;
    for (size_t i = 0; i < entrySize; ++i)
      value |= static_cast<uint32_t>(bytes[at * entrySize + i]) << (8 * i);
    ++at;
    return value;
  }

  // showc writes finite numbers only, so text written from any other would not compile.
  float nextFloat(const char* field, size_t index) {
    // The four bytes are the bit pattern of a float, so they are copied over rather than converted
    // as a number.
    uint32_t bits = next(field, index);
    float value;
    std::memcpy(&value, &bits, sizeof value);
    return finite(value, field, index);
  }

  // The value itself, or a refusal naming the entry: also for sums of finite entries.
  float finite(float value, const char* field, size_t index) const {
    if (!std::isfinite(value))
      throw ShowError("the " + std::string(stream) + "'s " + field + " entry " + std::to_string(index) +
                      " gives " + (std::isnan(value) ? "NaN" : "an infinite number") +
                      ", which show text cannot hold");
    return value;
  }

  void expectWhole() const {
    if (bytes.size() % entrySize != 0)
      throw ShowError("the " + std::string(stream) + " is " + std::to_string(bytes.size()) +
                      " bytes long, not a whole number of " + std::to_string(entrySize) + "-byte entries");
  }

  void expectEnd(const char* lastField) const {
    if (at != count())
      throw ShowError("the " + std::string(stream) + " has " + std::to_string(count() - at) +
                      " entries left after the " + lastField + "; a count before them is wrong");
  }
};

}  // namespace

ShowModel readShowStreams(const ShowStreams& s) {
  Cursor records{"record stream", s.records, 2};
  Cursor values{"value stream", s.values, 4};
  Cursor sizes{"image size table", s.imageSizes, 4};
  // Must come before any read, because count() rounds down: a record stream of 7 bytes would pass
  // as 3 entries and its last byte would go unnoticed.
  records.expectWhole();
  values.expectWhole();
  sizes.expectWhole();

  ShowModel model;
  model.sourceName = "streams";
  uint32_t nodeCount = records.next("node count", 0);
  uint32_t clipCount = records.next("clip count", 0);
  uint32_t parameterCount = records.next("parameter count", 0);
  // Nodes are the first nodeCount entries of the clips, so the loops up to nodeCount index
  // model.clips directly. With 5 nodes and 3 clips they would run past its end.
  if (nodeCount > clipCount)
    throw ShowError("the record stream's node count " + std::to_string(nodeCount) +
                    " is above its clip count " + std::to_string(clipCount) + "; every node has a clip");
  model.nodeCount = nodeCount;
  model.clips.resize(clipCount);
  model.parameters.resize(parameterCount);
  for (uint32_t i = 0; i < nodeCount; ++i) {
    uint32_t type = records.next("node type ids", i);
    if (type >= nodeTypeCount)
      throw ShowError("the record stream's node type id of node " + std::to_string(i) + " is " +
                      std::to_string(type) + "; only 0, 1 and 2 exist");
    model.clips[i].nodeType = static_cast<uint16_t>(type);
  }
  // Only the width of each parameter is known here. The size of defaults then tells how many
  // values each key of a track on that parameter takes, and the default values themselves are
  // filled in last from the value stream.
  for (uint32_t m = 0; m < parameterCount; ++m) {
    uint32_t count = records.next("component counts", m);
    if (count < 1 || count > maxParameterComponents)
      throw ShowError("the record stream's component count of parameter " + std::to_string(m) + " is " +
                      std::to_string(count) + "; it must be 1 to 16");
    model.parameters[m].defaults.resize(count);
  }
  for (uint32_t i = 0; i < clipCount; ++i)
    model.clips[i].blendMode = static_cast<uint16_t>(records.next("blend modes", i));
  for (uint32_t i = 0; i < clipCount; ++i)
    model.clips[i].interpolation = static_cast<uint16_t>(records.next("interpolation kinds", i));
  // Counts are checked against what the streams can hold before anything is sized by them.
  size_t trackTotal = 0;
  std::vector<uint32_t> trackCounts(clipCount);
  for (uint32_t i = 0; i < clipCount; ++i) trackTotal += trackCounts[i] = records.next("track counts", i);
  // Each track still needs at least two record entries, its parameter and its key count. With 10
  // entries left, 5 tracks pass and 6 are refused before a track is allocated.
  if (trackTotal * 2 > records.count() - records.at)
    throw ShowError("the record stream's track counts add up to " + std::to_string(trackTotal) +
                    " tracks, more than its remaining " + std::to_string(records.count() - records.at) +
                    " entries can describe");
  for (uint32_t i = 0; i < clipCount; ++i) model.clips[i].tracks.resize(trackCounts[i]);
  // Counts tracks across all clips, since the stream numbers them in one run; the parameters of
  // all tracks come before the first key count.
  size_t trackIndex = 0;
  for (ShowClip& c : model.clips)
    for (ShowTrack& t : c.tracks) {
      t.parameter = records.next("track parameters", trackIndex);
      // The key value loop uses this index on model.parameters without checking it again.
      if (t.parameter >= parameterCount)
        throw ShowError("the record stream's track parameter " + std::to_string(trackIndex) + " is " +
                        std::to_string(t.parameter) + "; there are " + std::to_string(parameterCount) +
                        " parameters");
      ++trackIndex;
    }
  trackIndex = 0;
  size_t keyTotal = 0;
  for (ShowClip& c : model.clips)
    for (ShowTrack& t : c.tracks) {
      uint32_t keys = records.next("key counts", trackIndex);
      keyTotal += keys;
      // Each key takes at least one value entry, its time delta, so more keys than entries can't
      // be real. The bound is loose, as starts, lengths and key values share the stream; a count
      // that slips through runs out in next().
      if (keyTotal > values.count())
        throw ShowError("the record stream's key count of track " + std::to_string(trackIndex) +
                        " brings the keys to " + std::to_string(keyTotal) +
                        ", more than the value stream's " + std::to_string(values.count()) +
                        " entries can time");
      t.keys.resize(keys);
      ++trackIndex;
    }

  // Each start is stored as the difference from the clip before: deltas 2, 3 and -1 give starts 2,
  // 5 and 4. A negative delta is accepted, so starts need not rise. The sum is checked as well,
  // since two finite floats can add up to infinity.
  float running = 0.0f;
  for (uint32_t i = 0; i < clipCount; ++i) {
    running = values.finite(running + values.nextFloat("clip start deltas", i), "clip start deltas", i);
    model.clips[i].start = running;
  }
  // Show text holds clips that end no earlier than they start and keys in increasing time.
  for (uint32_t i = 0; i < clipCount; ++i) {
    model.clips[i].end =
        values.finite(model.clips[i].start + values.nextFloat("clip lengths", i), "clip lengths", i);
    // A length of zero passes; only a negative one that moves the end below the start is refused.
    if (model.clips[i].end < model.clips[i].start)
      throw ShowError("the value stream's clip lengths entry " + std::to_string(i) + " ends clip " +
                      std::to_string(i) + " before it starts");
  }
  size_t keyIndex = 0;
  for (ShowClip& c : model.clips)
    for (ShowTrack& t : c.tracks) {
      // Time restarts at zero for each track, so deltas 0.5 and 0.25 give keys at 0.5 and 0.75.
      // The first key has none before it and may lie at zero or below. Later keys are compared by
      // their sums, not their deltas: adding 1e-9 to 100 rounds back to 100 in a float and is
      // refused, though the delta is positive.
      float time = 0.0f;
      for (size_t j = 0; j < t.keys.size(); ++j) {
        float before = time;
        time =
            values.finite(time + values.nextFloat("key time deltas", keyIndex), "key time deltas", keyIndex);
        if (j > 0 && !(time > before))
          throw ShowError("the value stream's key time deltas entry " + std::to_string(keyIndex) +
                          " gives a key that does not come after the key before it");
        ++keyIndex;
        t.keys[j].time = time;
      }
    }
  size_t valueIndex = 0;
  for (ShowClip& c : model.clips)
    for (ShowTrack& t : c.tracks)
      for (ShowKey& k : t.keys) {
        // Values lie key by key, so 2 keys on a parameter of 3 components take 6 entries.
        k.values.resize(model.parameters[t.parameter].defaults.size());
        for (float& v : k.values) v = values.nextFloat("key values", valueIndex++);
      }
  size_t flagIndex = 0;
  for (ShowClip& c : model.clips) {
    // Clips of other kinds have no flag entries in the stream. Reading some for them would shift
    // the image array count and the link fields after it.
    if (c.interpolation != interpolationHermiteKind) continue;
    for (ShowTrack& t : c.tracks)
      for (ShowKey& k : t.keys) {
        // The player reads the low byte and uses its bit values 1 and 2; show text keeps those.
        const uint32_t flags = records.next("key flags", flagIndex) & 0xff;
        // Only the low byte counts: an entry of 0x0102 is kept as 2, while 0x0104 leaves 4 and is
        // refused.
        if (flags > 3)
          throw ShowError("the record stream's key flags entry " + std::to_string(flagIndex) + " is " +
                          std::to_string(flags) + ", which show text cannot hold (it keeps 0 to 3)");
        k.flags = static_cast<uint16_t>(flags);
        ++flagIndex;
      }
  }
  size_t defaultIndex = 0;
  for (ShowParameter& p : model.parameters)
    for (float& v : p.defaults) v = values.nextFloat("defaults", defaultIndex++);
  values.expectEnd("defaults");

  uint32_t arrayCount = records.next("image array count", 0);
  // Offset of the next layer in the PNG stream, carried on from array to array because the layers
  // lie end to end with no gap.
  size_t pngAt = 0;
  for (uint32_t a = 0; a < arrayCount; ++a) {
    ShowImageArray array;
    uint32_t layers = sizes.next("layer counts", a);
    // Show text names at least one file for every array, and the player loads none without.
    if (layers == 0)
      throw ShowError("the image size table gives image array " + std::to_string(a) +
                      " no layers; an image array has at least one");
    // A rough bound against the whole table, which stops an absurd count early; one that fits the
    // table but not what remains of it fails in next().
    if (layers > sizes.count())
      throw ShowError("the image size table gives image array " + std::to_string(a) + " " +
                      std::to_string(layers) + " layers, more than the table has entries");
    for (uint32_t l = 0; l < layers; ++l) {
      uint32_t size = sizes.next("layer byte sizes", l);
      // Compared by subtraction because pngAt never passes the stream's size, while pngAt + size
      // could wrap where size_t has 32 bits. In a stream of 100 bytes with pngAt at 60, a size of
      // 40 passes and 41 is refused.
      if (size > s.png.size() - pngAt)
        throw ShowError("the PNG stream ends inside layer " + std::to_string(l) + " of image array " +
                        std::to_string(a) + " (" + std::to_string(size) + " bytes from byte " +
                        std::to_string(pngAt) + ", the stream has " + std::to_string(s.png.size()) + ")");
      array.layers.emplace_back(s.png.begin() + static_cast<std::ptrdiff_t>(pngAt),
                                s.png.begin() + static_cast<std::ptrdiff_t>(pngAt + size));
      // showc takes only PNG files, so the text written from any other layer would not compile.
      if (!hasPngSignature(array.layers.back()))
        throw ShowError("layer " + std::to_string(l) + " of image array " + std::to_string(a) + " (" +
                        std::to_string(size) + " bytes from byte " + std::to_string(pngAt) +
                        " of the PNG stream) is not a PNG file");
      pngAt += size;
    }
    // Captures nothing and gets the array's number through the untyped pointer, so the &a passed
    // below must stay a pointer to uint32_t to match the cast.
    auto name = [](const void* arrayIndex, size_t l) {
      return "layer " + std::to_string(l) + " of image array " +
             std::to_string(*static_cast<const uint32_t*>(arrayIndex));
    };
    std::string fault = imageArrayCostFault(array.layers, name, &a);
    if (!fault.empty()) throw ShowError("the PNG stream's " + fault);
    model.imageArrays.push_back(std::move(array));
  }
  sizes.expectEnd("layer byte sizes");
  if (pngAt != s.png.size())
    throw ShowError("the PNG stream has " + std::to_string(s.png.size() - pngAt) +
                    " bytes left after the last layer; a size in the image size table is wrong");

  // Only nodes have links; clips from nodeCount on keep their list as it was made.
  std::vector<uint32_t> linkCounts(nodeCount);
  for (uint32_t n = 0; n < nodeCount; ++n) linkCounts[n] = records.next("link counts", n);
  size_t linkIndex = 0;
  for (uint32_t n = 0; n < nodeCount; ++n) {
    model.clips[n].links.resize(linkCounts[n]);
    for (ShowLink& l : model.clips[n].links)
      l.kind = static_cast<uint16_t>(records.next("link kinds", linkIndex++));
  }
  linkIndex = 0;
  // The kinds of all links come before the first value, so a link can be judged by linkFault only
  // in this second pass, once both halves are set.
  for (uint32_t n = 0; n < nodeCount; ++n)
    for (ShowLink& l : model.clips[n].links) {
      l.value = static_cast<uint16_t>(records.next("link values", linkIndex));
      std::string fault = linkFault(l);
      if (!fault.empty())
        throw ShowError("the record stream's link values entry " + std::to_string(linkIndex) + " (node " +
                        std::to_string(n) + "): " + fault);
      ++linkIndex;
    }
  // Link values are the last record field. The other streams were checked for leftovers where
  // their own last fields ended.
  records.expectEnd("link values");
  return model;
}
