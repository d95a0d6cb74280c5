// project_loader.cpp — the four show-description streams: their validation, then the build of
// the engine's timeline, parameters, tracks, image arrays and links, strictly in stream order.
#include "engine/project_loader.h"

#include "core/fatal.h"
#include "engine/dispatch.h"
#include "engine/node.h"

namespace {

// ---- Reading little-endian entries -----------------------------------------------------

uint32_t readLittleEndian(const uint8_t* at, uint32_t bytes) {
  // Least significant byte first, whatever the host's byte order or the alignment of `at`: the
  // bytes 2C 01 read as 0x2C + 0x01 * 256 = 300.
  uint32_t value = 0;
  for (uint32_t i = 0; i < bytes; ++i) value |= static_cast<uint32_t>(at[i]) << (8 * i);
  return value;
}

// Copies the bit pattern instead of converting the number, so 0x3F800000 becomes 1.0. A cast would
// give 1065353216.0.
float floatFromBits(uint32_t bits) {
  float value;
  memCopy(&value, &bits, sizeof value);
  return value;
}

// One stream seen as entries of a fixed size. The validation walks it with need() before the
// build reads it with next(), so next() never runs past the end.
struct EntryStream {
  const char* name;
  const uint8_t* bytes;
  uint32_t entrySize;
  uint32_t count;     // whole entries in the stream
  uint32_t next = 0;  // entries consumed

  // A stream of zero bytes may come with a null pointer. It has count 0, so any need() for at
  // least one entry stops before data is touched.
  EntryStream(const char* streamName, const uint8_t* data, uint32_t byteCount, uint32_t size)
      : name(streamName), bytes(data), entrySize(size), count(byteCount / size) {
    // The division above rounds down: 7 bytes of 2-byte entries would count as 3 and the odd byte
    // would go unnoticed.
    if (byteCount % size != 0)
      fatalStop("show data: the %s is %u bytes long, not a whole number of %u-byte entries", name, byteCount,
                size);
    if (byteCount > 0 && !data) fatalStop("show data: the %s has a length but no data", name);
  }

  // The field takes the next `entries` entries; stops with the first one that is missing.
  uint32_t need(uint64_t entries, const char* field) {
    // next never passes count during validation, so this cannot wrap. The comparison is made in 64
    // bits, so a huge total is refused before the cast below could cut it to a small one.
    uint64_t left = count - next;
    if (entries > left)
      fatalStop(
          "show data: the %s ends inside the %s: entry %llu of %llu is missing (the stream has %u entries)",
          name, field, static_cast<unsigned long long>(left), static_cast<unsigned long long>(entries),
          count);
    // The caller gets the index of the field's first entry and can read it later with at(), in any
    // order, while the cursor already stands at the following field. For a field of 0 entries that
    // index may equal count and must not be read.
    uint32_t first = next;
    next += static_cast<uint32_t>(entries);
    return first;
  }

  // The index counts from the start of the stream, not from the cursor, and is not checked here.
  // Callers stay inside a range that need() has returned.
  uint32_t at(uint32_t index) const { return readLittleEndian(bytes + index * entrySize, entrySize); }
  float atFloat(uint32_t index) const { return floatFromBits(at(index)); }
  uint32_t read() { return at(next++); }
  float readFloat() { return floatFromBits(read()); }

  // Left-over entries mean that some count was too small and the later fields were read from
  // shifted places, so they are refused like missing ones.
  void expectEnd(const char* lastField) const {
    if (next != count)
      fatalStop(
          "show data: the %s has %u entries after the %s, where it should end; a count before them is wrong",
          name, count - next, lastField);
  }
};

const char* const recordName = "record stream";
const char* const valueName = "value stream";
const char* const sizeName = "image size table";
const char* const pngName = "picture stream";

constexpr uint32_t maxComponents = 16;

// Neither NaN nor infinite: x − x is 0 only for finite x.
bool isFinite(float x) { return x - x == 0.0f; }

// Meant for values that isFinite refused. NaN has to be tested first, because it compares false
// with 0 and would otherwise be reported as -infinity.
const char* describeNonFinite(float x) { return x != x ? "NaN" : x > 0.0f ? "+infinity" : "-infinity"; }

// ---- Validation ------------------------------------------------------------------------

void validateStreams(const ProjectStreams& s, uint32_t factoryCount) {
  EntryStream records(recordName, s.records, s.recordBytes, 2);
  EntryStream values(valueName, s.values, s.valueBytes, 4);
  EntryStream sizes(sizeName, s.imageSizes, s.imageSizeBytes, 4);

  uint32_t counts = records.need(3, "node, clip and parameter counts");
  uint32_t nodeCount = records.at(counts), clipCount = records.at(counts + 1),
           parameterCount = records.at(counts + 2);
  // Clip i belongs to node i for i below nodeCount, and the clips after those stand alone. With 5
  // nodes and 8 clips, clips 5 to 7 have no node.
  if (clipCount < nodeCount)
    fatalStop("show data: the %s gives %u clips for %u nodes; every node needs its own clip", recordName,
              clipCount, nodeCount);

  uint32_t typeIds = records.need(nodeCount, "node type ids");
  for (uint32_t i = 0; i < nodeCount; ++i) {
    uint32_t type = records.at(typeIds + i);
    if (type >= factoryCount)
      fatalStop("show data: in the %s, node %u has type id %u, but only type ids 0 to %u are registered",
                recordName, i, type, factoryCount - 1);
  }

  uint32_t components = records.need(parameterCount, "component counts");
  uint64_t floatCount = 0;
  for (uint32_t m = 0; m < parameterCount; ++m) {
    uint32_t c = records.at(components + m);
    if (c < 1 || c > maxComponents)
      fatalStop("show data: in the %s, parameter %u has %u components; a parameter has 1 to %u", recordName,
                m, c, maxComponents);
    floatCount += c;
  }

  records.need(clipCount, "blend modes");
  uint32_t interpolations = records.need(clipCount, "interpolation kinds");
  uint32_t trackCounts = records.need(clipCount, "track counts");
  uint64_t trackTotal = 0;
  for (uint32_t i = 0; i < clipCount; ++i) trackTotal += records.at(trackCounts + i);

  uint32_t parameters = records.need(trackTotal, "track parameters");
  uint32_t keyCounts = records.need(trackTotal, "key counts");
  // Totals that size the later fields. A track with 3 keys on a 4-component parameter adds 3 key
  // times and 12 key values, and 3 flags as well if its clip is Hermite.
  uint64_t keyTotal = 0, keyValueTotal = 0, flaggedKeys = 0;
  // Runs on across clips because the stream lists all tracks in one flat sequence in clip order,
  // while k restarts with each clip.
  uint32_t track = 0;
  for (uint32_t i = 0; i < clipCount; ++i) {
    bool hermite = records.at(interpolations + i) == interpolationHermite;
    for (uint32_t k = 0; k < records.at(trackCounts + i); ++k, ++track) {
      uint32_t parameter = records.at(parameters + track);
      // Must come before the component count is looked up below, since the parameter is the index
      // of that lookup.
      if (parameter >= parameterCount)
        fatalStop(
            "show data: in the %s, track %u (track %u of clip %u) drives parameter %u, but there are only %u "
            "parameters",
            recordName, track, k, i, parameter, parameterCount);
      uint32_t keys = records.at(keyCounts + track);
      keyTotal += keys;
      keyValueTotal += static_cast<uint64_t>(keys) * records.at(components + parameter);
      if (hermite) flaggedKeys += keys;
    }
  }
  records.need(flaggedKeys, "key flags");

  uint32_t arrayCount = records.at(records.need(1, "image array count"));
  uint32_t linkCounts = records.need(nodeCount, "link counts");
  uint64_t linkTotal = 0;
  for (uint32_t n = 0; n < nodeCount; ++n) linkTotal += records.at(linkCounts + n);
  uint32_t kinds = records.need(linkTotal, "link kinds");
  uint32_t linkValues = records.need(linkTotal, "link values");
  records.expectEnd("link values");
  // A link the nodes cannot use would stop the show only when its node first runs, long after.
  for (uint32_t n = 0, link = 0; n < nodeCount; ++n) {
    for (uint32_t l = 0; l < records.at(linkCounts + n); ++l, ++link) {
      int32_t kind = static_cast<int32_t>(records.at(kinds + link)),
              value = static_cast<int32_t>(records.at(linkValues + link));
      if (const LinkRule* rule = brokenLinkRule(kind, value)) {
        char why[160];
        fatalStop("show data: in the %s, link %u of node %u (kind %d): %s", recordName, l, n, kind,
                  describeBrokenLink(*rule, value, why, sizeof why));
      }
    }
  }

  // A time that is not a finite number matches no frame: a NaN end node never ends the show.
  uint32_t starts = values.need(clipCount, "clip start deltas");
  uint32_t lengths = values.need(clipCount, "clip lengths");
  // Repeats the float sums of the build, so the times checked are the times stored. Testing the
  // sum also catches finite deltas that overflow together.
  float running = 0.0f;
  for (uint32_t i = 0; i < clipCount; ++i) {
    running = running + values.atFloat(starts + i);
    float end = running + values.atFloat(lengths + i);
    if (!isFinite(running) || !isFinite(end))
      fatalStop("show data: in the %s, clip %u %s at %s, not a finite beat", valueName, i,
                isFinite(running) ? "ends" : "starts", describeNonFinite(isFinite(running) ? end : running));
  }
  uint32_t keyTimes = values.need(keyTotal, "key time deltas");
  for (uint32_t i = 0, key = 0, track = 0; i < clipCount; ++i) {
    for (uint32_t k = 0; k < records.at(trackCounts + i); ++k, ++track) {
      // Key times are deltas that start again from 0 in each track, while `key` runs on through
      // the whole field.
      float time = 0.0f;
      for (uint32_t j = records.at(keyCounts + track); j > 0; --j, ++key) {
        time = time + values.atFloat(keyTimes + key);
        if (!isFinite(time))
          fatalStop("show data: in the %s, key %u of track %u of clip %u is at %s, not a finite beat",
                    valueName, records.at(keyCounts + track) - j, k, i, describeNonFinite(time));
      }
    }
  }
  values.need(keyValueTotal, "key values");
  values.need(floatCount, "parameter defaults");
  values.expectEnd("parameter defaults");

  // Summed in 64 bits, so sizes cannot wrap round to match the stream: 0xFFFFFFFF and 2 would add
  // up to 1 in 32 bits.
  uint64_t pictureBytes = 0;
  for (uint32_t a = 0; a < arrayCount; ++a) {
    // Each array is its layer count followed by that many sizes. The entries 2, 100, 50, 1, 70 are
    // two arrays with 220 bytes of pictures.
    uint32_t layers = sizes.at(sizes.need(1, "layer counts"));
    if (layers == 0) fatalStop("show data: in the %s, image array %u has no layers", sizeName, a);
    uint32_t first = sizes.need(layers, "layer sizes");
    for (uint32_t l = 0; l < layers; ++l) pictureBytes += sizes.at(first + l);
  }
  sizes.expectEnd("layer sizes of the last image array");
  if (pictureBytes != s.pngBytes)
    fatalStop("show data: the %s lists %llu bytes of pictures, but the %s holds %u bytes", sizeName,
              static_cast<unsigned long long>(pictureBytes), pngName, s.pngBytes);
}

}  // namespace

// Takes the factory count as an argument and neither reads nor changes the engine, so it can run
// without anything registered or loaded.
void validateProject(const ProjectStreams& streams, uint32_t factoryCount) {
  validateStreams(streams, factoryCount);
}

// Validation and build walk the same layout with separate cursors. A field added, moved or resized
// in one must change in the other, or every later read of that stream is shifted.
void loadProject(const ProjectStreams& s, ImageArrayLoader loadImageArray) {
  Engine& e = engine();
  // The build addresses nodes, clips and parameters by their number in the streams, which is right
  // only if these lists start empty.
  if (e.nodes.count || e.clips.count || e.parameters.descriptors.count)
    fatalStop("show data: a show description is already loaded; the engine holds one show");
  // Needs the factories to be registered already, as type ids are checked against their count. It
  // runs before the first allocation, so streams refused here leave the engine as it was.
  validateStreams(s, e.factories.count);
  EntryStream records(recordName, s.records, s.recordBytes, 2);
  EntryStream values(valueName, s.values, s.valueBytes, 4);

  uint32_t nodeCount = records.read();
  uint32_t clipCount = records.read();
  uint32_t parameterCount = records.read();

  for (uint32_t i = 0; i < nodeCount; ++i) {
    int type = static_cast<int>(records.read());
    Node* node = createNode(type);
    if (!node) fatalStop("show data: node %u (type id %d) could not be created", i, type);
    e.nodes.push(node);
    // Points into the node, so this clip lives and dies with it and must not be deleted through
    // the list.
    e.clips.push(&node->clip);
  }
  for (uint32_t i = nodeCount; i < clipCount; ++i) e.clips.push(new Clip);
  auto clipAt = [&](uint32_t i) { return e.clips[i]; };

  ParameterBank& bank = e.parameters;
  for (uint32_t m = 0; m < parameterCount; ++m) {
    ParameterDesc desc;
    desc.componentCount = static_cast<int>(records.read());
    bank.addParameter(desc);
  }

  // Each start is a delta from the previous clip's start, not from its end. Deltas 0, 16, 8 with
  // lengths 20, 8, 4 give clips 0 to 20, 16 to 24 and 24 to 28, the first two overlapping.
  float running = 0.0f;
  for (uint32_t i = 0; i < clipCount; ++i) {
    running = running + values.readFloat();
    clipAt(i)->start = running;
  }
  for (uint32_t i = 0; i < clipCount; ++i) clipAt(i)->end = clipAt(i)->start + values.readFloat();
  for (uint32_t i = 0; i < clipCount; ++i) clipAt(i)->blendMode = static_cast<int>(records.read());
  for (uint32_t i = 0; i < clipCount; ++i) clipAt(i)->interpolation = static_cast<int>(records.read());

  // Taken with need() because the counts of all clips come before the first track parameter: the
  // counts stay readable by index while read() goes on behind them.
  uint32_t trackCounts = records.need(clipCount, "track counts");
  for (uint32_t i = 0; i < clipCount; ++i) {
    for (uint32_t k = records.at(trackCounts + i); k > 0; --k) {
      Track track;
      track.parameter = static_cast<int>(records.read());
      clipAt(i)->tracks.push(track);
    }
  }
  for (uint32_t i = 0; i < clipCount; ++i) {
    for (Track& track : clipAt(i)->tracks) {
      uint32_t keys = records.read();
      track.keys.reserve(keys + 1);
      // Sets the length at once, so the passes below can walk the keys and fill them. Times,
      // values and flags lie in separate blocks and cannot be read key by key.
      track.keys.count = keys;
    }
  }
  for (uint32_t i = 0; i < clipCount; ++i) {
    for (Track& track : clipAt(i)->tracks) {
      float time = 0.0f;
      for (TrackKey& key : track.keys) {
        time = time + values.readFloat();
        key.time = time;
      }
    }
  }
  for (uint32_t i = 0; i < clipCount; ++i) {
    for (Track& track : clipAt(i)->tracks) {
      // The parameter's width decides how many floats each key takes, which is why the parameters
      // are built before the tracks.
      int components = bank.descriptors[static_cast<uint32_t>(track.parameter)].componentCount;
      for (TrackKey& key : track.keys) {
        key.values.reserve(static_cast<uint32_t>(components) + 1);
        for (int c = 0; c < components; ++c) key.values.push(values.readFloat());
      }
    }
  }
  for (uint32_t i = 0; i < clipCount; ++i) {
    // Other clips have no flags in the stream. Reading some for them would swallow the image array
    // count and the links.
    if (clipAt(i)->interpolation != interpolationHermite) continue;
    for (Track& track : clipAt(i)->tracks) {
      for (TrackKey& key : track.keys) key.flags = static_cast<uint8_t>(records.read() & 0xFF);
    }
  }

  for (uint32_t m = 0; m < parameterCount; ++m) {
    ParameterDesc& desc = bank.descriptors[m];
    for (int c = 0; c < desc.componentCount; ++c) {
      float v = values.readFloat();
      // A parameter with firstSlot 4 and 3 components fills slots 4, 5 and 6. Current and previous
      // start out equal, and desc.defaults keeps the values for later resets.
      uint32_t slot = static_cast<uint32_t>(desc.firstSlot + c);
      bank.current[slot] = v;
      bank.previous[slot] = v;
      desc.defaults.push(v);
    }
  }

  uint32_t arrayCount = records.read();
  if (arrayCount > 0 && !loadImageArray)
    fatalStop("show data: the show has %u image arrays but no picture decoder was given", arrayCount);
  // Both cursors are declared outside the loop because the arrays lie back to back in the two
  // streams.
  StreamCursor sizes{s.imageSizes, s.imageSizes + s.imageSizeBytes};
  StreamCursor png{s.png, s.png + s.pngBytes};
  for (uint32_t a = 0; a < arrayCount; ++a) {
    // The engine owns the array from the start, so a loader that refuses leaves nothing unowned.
    ImageArray* array = new ImageArray;
    addImageArray(array);
    loadImageArray(array, a, sizes, png);
  }

  uint32_t linkCounts = records.need(nodeCount, "link counts");
  uint64_t linkTotal = 0;
  for (uint32_t n = 0; n < nodeCount; ++n) linkTotal += records.at(linkCounts + n);
  uint32_t kinds = records.need(linkTotal, "link kinds");
  uint32_t linkValues = records.need(linkTotal, "link values");
  // Counts through the links of all nodes. With link counts 2, 0, 1, node 0 gets links 0 and 1,
  // node 1 none and node 2 link 2. Stream order is kept, as findLink() counts links of a kind by
  // position.
  uint32_t link = 0;
  for (uint32_t n = 0; n < nodeCount; ++n) {
    Node* node = e.nodes[n];
    for (uint32_t l = records.at(linkCounts + n); l > 0; --l, ++link)
      node->addLink(static_cast<int32_t>(records.at(kinds + link)),
                    static_cast<int32_t>(records.at(linkValues + link)));
  }
}

void unloadProject() {
  Engine& e = engine();
  // Starts behind the nodes' clips, which are members of their nodes and go with them. It has to
  // run while e.nodes still has its count.
  for (uint32_t i = e.nodes.count; i < e.clips.count; ++i) delete e.clips[i];
  for (Node* node : e.nodes) delete node;
  for (ImageArray* array : e.imageArrays) {
    // Needs the GL context that owns the textures to be current. A texture of 0 means there is
    // none to delete.
    if (array->texture) glDeleteTextures(1, &array->texture);
    delete array;
  }
  // The lists hold plain pointers, so they are emptied after the objects are deleted. Empty lists
  // are also what lets loadProject() accept the next show.
  e.clips.reset();
  e.nodes.reset();
  e.parameters.current.reset();
  e.parameters.previous.reset();
  e.parameters.descriptors.reset();
  e.imageArrays.reset();
  previousShowTime = 0.0f;
  deltaTime = 0.0f;
  // Would otherwise still point at a node deleted above.
  lastActiveNode = nullptr;
}
