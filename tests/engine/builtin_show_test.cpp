// builtin_show_test.cpp — the show compiled into the player, checked from the loaded engine,
// and damaged copies of it stopping with a message.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <map>
#include <string>

#include "engine/project_loader.h"
#include "shell/show_globals.h"
#include "tests/engine/engine_fixture.h"
#include "tests/engine/test_nodes.h"

namespace {

// Component counts of parameters 0-210, in order.
const int componentCounts[211] = {
    1, 1, 1, 1, 3, 3, 4, 1, 3, 3, 3, 3, 1, 1, 1, 1, 1, 3,  1, 2, 2, 1,  1,  1,  1, 1, 1, 1, 1, 1, 1,
    1, 1, 1, 2, 1, 1, 3, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 3,  3, 3, 1, 1,  1,  1,  1, 1, 1, 1, 1, 1, 4,
    3, 3, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1,  1, 1, 1, 1,  1,  1,  1, 1, 1, 1, 1, 1, 3,
    3, 3, 1, 1, 1, 1, 1, 3, 1, 1, 3, 1, 1, 2, 3, 3, 3, 3,  3, 3, 3, 3,  3,  3,  1, 1, 1, 3, 1, 1, 1,
    1, 1, 1, 3, 3, 3, 1, 1, 3, 2, 1, 1, 3, 1, 1, 1, 1, 1,  1, 1, 1, 1,  1,  1,  1, 3, 1, 3, 1, 1, 1,
    1, 1, 1, 1, 1, 1, 3, 1, 1, 1, 3, 3, 1, 4, 3, 1, 1, 1,  1, 1, 3, 3,  3,  1,  4, 1, 1, 3, 3, 3, 1,
    1, 3, 3, 3, 1, 1, 1, 1, 1, 1, 4, 1, 1, 3, 3, 3, 3, 13, 1, 1, 1, 16, 16, 16, 1,
};

// The defaults, parameter by parameter, as "index: value" or "index: (values)".
const char* const defaultsText =
    "0: 1.7; 1: 0; 2: 0; 3: 1; 4: (1, 0.6, 0.3); 5: (1, 1, 1); 6: (0, 0, 0, 0); 7: 0; 8: (0, 0, 0); "
    "9: (1, 1, 1); 10: (0, 0, -1); 11: (0, 1, 0); 12: 60; 13: 0; 14: 2; 15: 1; 16: 1; 17: (1, 1, 1); "
    "18: 100; 19: (200, 200); 20: (300, 300); 21: 0; 22: 0; 23: 1.8; 24: -10; 25: 0; 26: 0; 27: 1000; "
    "28: 0.1; 29: 1; 30: 2; 31: 0; 32: 0; 33: 0; 34: (0.5, 0.5); 35: 0; 36: 1; 37: (1, 1, 1); 38: 0.5; "
    "39: 0; 40: 0.48; 41: 1; 42: 0; 43: 0.05; 44: 0.1; 45: 0.5; 46: 0.8; 47: 0; 48: (0, 0, 0); "
    "49: (1, 1, 1); 50: (1, 1, 1); 51: 1; 52: 0; 53: 1; 54: 0; 55: 0; 56: 0.1; 57: 0; 58: 0.1; 59: 0; "
    "60: 1; 61: (0, 0, 0, 0); 62: (1, 1, 1); 63: (1, 1, 1); 64: 0; 65: 0; 66: 1; 67: 0.15; 68: 0.4; "
    "69: 0.16; 70: 1; 71: 0.025; 72: 0.25; 73: 8; 74: 80; 75: 0; 76: 1; 77: 1; 78: 1; 79: 0; 80: 0.1; "
    "81: 1; 82: 1; 83: 1; 84: 1; 85: 0.1; 86: 0; 87: 7; 88: 11; 89: 0; 90: 100; 91: 1; 92: (1, 1, 1); "
    "93: (0, 0, -1); 94: (0, 1, 0); 95: 0; 96: 0; 97: 1; 98: 1; 99: 1000; 100: (0, 1, 5); 101: 1; "
    "102: 1; 103: (1, 1, 1); 104: 1000; 105: 0; 106: (50, 0.05); 107: (0.82, 0.82, 0.7); "
    "108: (0.78, 0.75, 0.52); 109: (0.6, 0.55, 0.1); 110: (0.7, 0.45, 0.47); 111: (0.2, 0.3, 0.95); "
    "112: (0.522, 0.52, 0.498); 113: (0.25, 0.142, 0.033); 114: (0.4, 0.07, 0.08); "
    "115: (0.684, 0.682, 0.673); 116: (1, 1, 1); 117: 0; 118: -0.5; 119: 0.8; 120: (1, 1, 1); 121: 800; "
    "122: 1; 123: 0; 124: 0; 125: 1; 126: 0.5; 127: (1, 0, 0); 128: (0, 1, 0); 129: (0, 0, 1); 130: 0; "
    "131: 0; 132: (0, 0, 0); 133: (20, 10); 134: 0; 135: 0; 136: (1, 1, 1); 137: 0; 138: 1; 139: 1; "
    "140: 3; 141: 50; 142: 10; 143: 0; 144: 0.05; 145: 0; 146: 0; 147: 10; 148: 1; "
    "149: (0.05, 0.1, 0.15); 150: 0.3; 151: (1, 1, 1); 152: 0; 153: 0; 154: 1; 155: 1; 156: 1; 157: 0; "
    "158: 96; 159: 2; 160: 0.95; 161: (0, 0, 0); 162: 0; 163: 1; 164: 0.3; 165: (0.2, 0.2, 0.2); "
    "166: (300, 300, 300); 167: 0; 168: (0.5, 0.5, 0.5, 0.5); 169: (0.1, 0.1, 0.1); 170: 0; 171: 0.6; "
    "172: 0.1; 173: 12; 174: 0.5; 175: (10, 9, 8.5); 176: (11.5, -23.6, 22.8); 177: (0.015, 0.13, 0.4); "
    "178: 0.05; 179: (0, 0, 0, 0); 180: 0; 181: 0; 182: (10, 9, 8.5); 183: (11.5, -23.6, 22.8); "
    "184: (0, 0, 20); 185: 0; 186: -1; 187: (1, 1, 1); 188: (0, 0, -1); 189: (0, 1, 0); 190: 10; "
    "191: 100; 192: 1; 193: 1; 194: 0; 195: 0; 196: (0, 0, 0, 0); 197: 0; 198: 0; 199: (10, 10, 10); "
    "200: (10, 10, 10); 201: (10, 10, 10); 202: (10, 10, 10); "
    "203: (1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1); 204: 0; 205: 0; 206: 0; "
    "207: (0.0625, 0, 0.1875, 0, 0.3125, 0, 0.4375, 0, 0.5625, 0, 0.6875, 0, 0.8125, 0, 0.9375, 0); "
    "208: (0.0625, 0, 0.1875, 0, 0.3125, 0, 0.4375, 0, 0.5625, 0, 0.6875, 0, 0.8125, 0, 0.9375, 0); "
    "209: (0.0625, 0, 0.1875, 0, 0.3125, 0, 0.4375, 0, 0.5625, 0, 0.6875, 0, 0.8125, 0, 0.9375, 0); "
    "210: 1";

// Parameter index -> its defaults, read from the text above.
std::map<int, std::vector<float>> parseDefaults() {
  // Walks the text once with a moving pointer. For "4: (1, 0.6, 0.3); 5: ..." it reads 4, steps
  // over the colon and space, enters the bracket, reads three values, leaves the bracket and steps
  // over "; " to land on the 5. The spacing must stay exactly as it is, since separators are
  // skipped by length and not searched for.
  std::map<int, std::vector<float>> defaults;
  const char* at = defaultsText;
  while (*at) {
    char* next = nullptr;
    int index = static_cast<int>(std::strtol(at, &next, 10));
    at = next + 2;  // ": "
    // Creates the entry on first use. An index written twice would append to the same list, which
    // the component count check in the layout test would catch; a missing one shows in the count
    // of 211.
    std::vector<float>& values = defaults[index];
    bool list = *at == '(';
    if (list) ++at;
    // A plain number takes a single pass, because list is false. In a bracket the loop goes on
    // until the closing one, and the comma and space are skipped after each value but the last.
    do {
      values.push_back(std::strtof(at, &next));
      at = next;
      if (*at == ',') at += 2;
    } while (list && *at != ')');
    if (list) ++at;
    // The last entry has no semicolon, so the pointer is then at the terminating zero and the
    // outer loop ends.
    if (*at == ';') at += 2;
  }
  return defaults;
}

// What a node must hold after loading; links are pairs of kind and value, in stream order.
struct NodeRow {
  int type;
  float start, end;
  std::vector<std::pair<int, int>> links;
};
// Indexed by node number, which is not time order: node 2 starts at beat 115 and node 11 at 74.
const NodeRow nodeTable[12] = {
    {0, 251, 259, {}},
    {1, 0, 35, {{4, 0}, {1, 0}, {3, 38}}},
    {1, 115, 147, {{4, 0}, {1, 0}, {3, 38}}},
    {1, 35, 74, {{4, 0}, {1, 0}, {3, 38}}},
    {1, 99, 115, {{4, 0}, {1, 0}, {3, 38}}},
    {1, 147, 179, {{4, 0}, {1, 0}, {3, 38}}},
    {1, 179, 211, {{4, 0}, {1, 0}, {3, 38}}},
    {1, 211, 251, {{4, 0}, {1, 1}, {3, 38}}},
    {1, 260, 276, {{4, 0}, {1, 0}, {3, 38}}},
    {1, 276, 292, {{4, 0}, {1, 0}, {3, 38}}},
    {1, 293, 309, {{4, 0}, {1, 0}, {3, 38}}},
    {1, 74, 99, {{4, 0}, {1, 0}, {3, 38}}},
};

// Fields copied from the header of a PNG. The colour type is the raw code from the file.
struct PictureFacts {
  uint32_t width, height;
  int bitDepth, colourType;
};
// The loader is given readPictureHeaders as a bare function, which carries no state of its own, so
// its findings collect in this static list. It outlives a single test, and SetUp has to empty it.
std::vector<PictureFacts>& pictures() {
  static std::vector<PictureFacts> seen;
  return seen;
}

// PNG stores its integers with the high byte first, unlike the size table: 00 00 05 00 is 1280.
// The bytes are widened to unsigned before shifting, because a plain int would overflow on a first
// byte of 0x80 or more.
uint32_t bigEndian(const uint8_t* p) {
  return static_cast<uint32_t>(p[0]) << 24 | static_cast<uint32_t>(p[1]) << 16 |
         static_cast<uint32_t>(p[2]) << 8 | p[3];
}

// Reads the header of each PNG instead of decoding it: the test has no GL context.
void readPictureHeaders(ImageArray* array, uint32_t, StreamCursor& sizes, StreamCursor& png) {
  // The layer count comes first in the size table, low byte first, followed by one byte count per
  // layer. Both cursors are references and are moved past what was read, so the call for the next
  // array carries on from there.
  uint32_t layers =
      sizes.at[0] | sizes.at[1] << 8 | sizes.at[2] << 16 | static_cast<uint32_t>(sizes.at[3]) << 24;
  sizes.at += 4;
  array->layerCount = static_cast<int32_t>(layers);
  for (uint32_t l = 0; l < layers; ++l) {
    uint32_t bytes =
        sizes.at[0] | sizes.at[1] << 8 | sizes.at[2] << 16 | static_cast<uint32_t>(sizes.at[3]) << 24;
    sizes.at += 4;
    // 33 bytes is the least that holds the signature (8) and the header chunk: length 4, type 4,
    // data 13, checksum 4. The fixed offsets read below end at byte 25.
    ASSERT_GE(bytes, 33u);
    ASSERT_LE(bytes, static_cast<uint32_t>(png.end - png.at));
    const uint8_t signature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    EXPECT_EQ(std::memcmp(png.at, signature, 8), 0);
    // The first chunk starts after the 8 signature bytes with a 4-byte length, so its type is at
    // offset 12 and its data at 16: width, height at 20, bit depth at 24 and colour type at 25.
    EXPECT_EQ(std::memcmp(png.at + 12, "IHDR", 4), 0);
    pictures().push_back({bigEndian(png.at + 16), bigEndian(png.at + 20), png.at[24], png.at[25]});
    // The next picture starts right behind this one, so the step is the size from the table.
    png.at += bytes;
  }
}

// Loads the built-in show into the engine with test nodes and with the header reader in place of a
// real picture loader.
class BuiltinShow : public EngineTest {
 protected:
  // The base class sets up first. The factories must be registered before a load, since the loader
  // stops at a node whose type id is not registered.
  void SetUp() override {
    EngineTest::SetUp();
    pictures().clear();
    registerTestFactories();
  }
  // Not part of SetUp, so the test of damaged copies can start without a loaded show.
  void load() { loadProject(builtinProjectStreams(), readPictureHeaders); }
  Clip& clip(uint32_t i) { return *engine().clips[i]; }
};

}  // namespace

// The totals can be worked out by hand. Records: 3 counts, 12 node types, 211 component counts, 3
// for each of 95 clips, a parameter and a key count for each of 1439 tracks, 607 Hermite flags,
// the image array count, 12 link counts and 33 links of two: 4075 records of 2 bytes are 8150.
// Values: 2 for each clip, 2919 key times, 5742 key values and 394 defaults: 9245 floats of 4
// bytes are 36980.
TEST_F(BuiltinShow, StreamSizesFollowFromTheCounts) {
  ProjectStreams s = builtinProjectStreams();
  EXPECT_EQ(s.recordBytes, 8150u);
  EXPECT_EQ(s.valueBytes, 36980u);
  EXPECT_EQ(s.imageSizeBytes, 48u);
  EXPECT_GT(s.pngBytes, 0u);
}

TEST_F(BuiltinShow, NodesWithTheirTypesTimesAndLinks) {
  load();
  Engine& e = engine();
  ASSERT_EQ(e.nodes.count, 12u);
  for (uint32_t n = 0; n < 12; ++n) {
    SCOPED_TRACE(testing::Message() << "node " << n);
    const NodeRow& row = nodeTable[n];
    // The cast relies on the test factories having made the nodes; they are RecordingNodes, which
    // keep the type id.
    EXPECT_EQ(static_cast<RecordingNode*>(e.nodes[n])->typeId, row.type);
    // The clip list points at the clip inside the node itself, so both names reach the same
    // object.
    EXPECT_EQ(e.clips[n], &e.nodes[n]->clip);
    EXPECT_EQ(e.nodes[n]->clip.start, row.start);
    EXPECT_EQ(e.nodes[n]->clip.end, row.end);
    EXPECT_EQ(e.nodes[n]->clip.tracks.count, 0u);
    ASSERT_EQ(e.nodes[n]->clip.links.count, row.links.size());
    for (uint32_t l = 0; l < row.links.size(); ++l) {
      EXPECT_EQ(e.nodes[n]->clip.links[l].kind, row.links[l].first);
      EXPECT_EQ(e.nodes[n]->clip.links[l].value, row.links[l].second);
    }
  }
  // Sorted by time, the scenes cover beats 0-251 without a gap, then the end node takes over.
  const int order[] = {1, 3, 11, 4, 2, 5, 6, 7, 0};
  // Node 0 closes the list, so its start is compared with 251, the end of node 7.
  float reached = 0;
  for (int n : order) {
    EXPECT_EQ(e.nodes[static_cast<uint32_t>(n)]->clip.start, reached) << "node " << n;
    reached = e.nodes[static_cast<uint32_t>(n)]->clip.end;
  }
  // A node is active up to but not including its end, so 251 already belongs to node 0. Beats
  // 259.5 and 292.5 fall in the one-beat gaps between nodes, where nothing is active.
  EXPECT_EQ(findActiveNode(250.99f), e.nodes[7]);
  EXPECT_EQ(findActiveNode(251), e.nodes[0]);
  EXPECT_EQ(findActiveNode(259.5f), nullptr);
  EXPECT_EQ(findActiveNode(292.5f), nullptr);
}

TEST_F(BuiltinShow, ParametersWithTheirLayoutAndDefaults) {
  load();
  const ParameterBank& bank = engine().parameters;
  ASSERT_EQ(bank.descriptors.count, 211u);
  ASSERT_EQ(bank.current.count, 394u);
  std::map<int, std::vector<float>> defaults = parseDefaults();
  ASSERT_EQ(defaults.size(), 211u);
  // Grows by each component count, so the slots must follow one another without holes: 1 + 1 + 1 +
  // 1 + 3 + 3 puts parameter 6 at slot 10.
  int slot = 0;
  for (uint32_t m = 0; m < 211; ++m) {
    SCOPED_TRACE(testing::Message() << "parameter " << m);
    const ParameterDesc& desc = bank.descriptors[m];
    EXPECT_EQ(desc.componentCount, componentCounts[m]);
    EXPECT_EQ(desc.firstSlot, slot);
    const std::vector<float>& expected = defaults[static_cast<int>(m)];
    ASSERT_EQ(expected.size(), static_cast<size_t>(desc.componentCount));
    for (int c = 0; c < desc.componentCount; ++c) {
      float value = expected[static_cast<size_t>(c)];
      EXPECT_EQ(desc.defaults[static_cast<uint32_t>(c)], value) << "component " << c;
      // Loading fills both the current and the previous values with the defaults, so the two agree
      // before the first evaluation.
      EXPECT_EQ(bank.current[static_cast<uint32_t>(slot + c)], value);
      EXPECT_EQ(bank.previous[static_cast<uint32_t>(slot + c)], value);
    }
    slot += desc.componentCount;
  }
  EXPECT_EQ(bank.descriptors[6].firstSlot, 10);
  EXPECT_EQ(bank.descriptors[9].firstSlot, 18);
  EXPECT_EQ(bank.descriptors[12].firstSlot, 27);
  EXPECT_EQ(bank.descriptors[186].firstSlot, timeRemapSlot);
}

TEST_F(BuiltinShow, TracksKeysAndTheirDistributions) {
  load();
  Engine& e = engine();
  ASSERT_EQ(e.clips.count, 95u);
  uint32_t tracks = 0, keys = 0, keyValues = 0;
  std::map<int, int> blendModes, interpolations, flags;
  // Counts what the loader put into the engine's own arrays, node clips included. The totals match
  // those of the show facts test, which decodes the same streams with a separate reader.
  for (Clip* c : e.clips) {
    ++blendModes[c->blendMode];
    ++interpolations[c->interpolation];
    for (const Track& t : c->tracks) {
      ++tracks;
      EXPECT_NE(t.parameter, 186) << "the time-remap slot is animated";
      for (const TrackKey& k : t.keys) {
        ++keys;
        keyValues += k.values.count;
        if (c->interpolation == interpolationHermite) ++flags[k.flags];
      }
    }
  }
  EXPECT_EQ(tracks, 1439u);
  EXPECT_EQ(keys, 2919u);
  EXPECT_EQ(keyValues, 5742u);
  EXPECT_EQ(blendModes, (std::map<int, int>{{0, 92}, {2, 1}, {3, 2}}));
  EXPECT_EQ(interpolations, (std::map<int, int>{{1, 78}, {2, 1}, {4, 16}}));
  EXPECT_EQ(flags, (std::map<int, int>{{0, 361}, {1, 106}, {2, 133}, {3, 7}}));
}

TEST_F(BuiltinShow, TheTellingClips) {
  load();
  auto parametersOf = [](const Clip& c) {
    std::vector<int> p;
    for (const Track& t : c.tracks) p.push_back(t.parameter);
    return p;
  };
  // The assertion on the count guards the indexing below; when it fails it leaves this lambda, not
  // the whole test.
  auto expectKeyTimes = [](const Clip& c, std::vector<float> times) {
    for (const Track& t : c.tracks) {
      ASSERT_EQ(t.keys.count, times.size());
      for (uint32_t j = 0; j < times.size(); ++j) EXPECT_NEAR(t.keys[j].time, times[j], 0.0005f);
    }
  };

  Clip& c12 = clip(12);
  EXPECT_EQ(c12.start, 0);
  EXPECT_EQ(c12.end, 35);
  EXPECT_EQ(c12.blendMode, 0);
  EXPECT_EQ(c12.interpolation, 1);
  EXPECT_EQ(parametersOf(c12), (std::vector<int>{10, 12, 9, 96, 204, 205, 11}));
  expectKeyTimes(c12, {1, 19});

  Clip& c14 = clip(14);
  EXPECT_EQ(c14.start, 74);
  EXPECT_EQ(c14.end, 99);
  EXPECT_EQ(c14.blendMode, 0);
  EXPECT_EQ(c14.interpolation, 4);
  EXPECT_EQ(parametersOf(c14), (std::vector<int>{204, 205, 9, 10, 11, 12, 13, 14, 15, 30}));
  expectKeyTimes(c14, {0, 7.229f, 14.262f, 24.441f, 24.94f});

  Clip& c21 = clip(21);
  EXPECT_EQ(c21.start, 276);
  EXPECT_EQ(c21.end, 292);
  EXPECT_EQ(c21.interpolation, 2);
  EXPECT_EQ(c21.tracks.count, 10u);
  expectKeyTimes(c21, {0, 3.932f, 8.054f, 12.035f, 15.736f});

  Clip& c60 = clip(60);
  EXPECT_EQ(c60.start, 35);
  EXPECT_EQ(c60.end, 74);
  EXPECT_EQ(c60.blendMode, 2);
  EXPECT_EQ(c60.interpolation, 4);
  EXPECT_EQ(parametersOf(c60), (std::vector<int>{173, 174}));
  for (const Track& t : c60.tracks) EXPECT_EQ(t.keys.count, 16u);

  EXPECT_EQ(clip(49).blendMode, 3);
  EXPECT_EQ(clip(68).blendMode, 3);

  Clip& c84 = clip(84);
  EXPECT_EQ(c84.start, 147);
  EXPECT_EQ(c84.end, 251);
  EXPECT_EQ(parametersOf(c84), (std::vector<int>{55, 54}));
  EXPECT_EQ(c84.tracks[0].keys.count, 1u);
  EXPECT_FLOAT_EQ(c84.tracks[0].keys[0].values[0], 0.79f);
  EXPECT_FLOAT_EQ(c84.tracks[1].keys[0].values[0], -0.985f);

  Clip& c86 = clip(86);
  EXPECT_NEAR(c86.start, 0.7234f, 1e-4f);
  EXPECT_NEAR(c86.end, 252.7234f, 1e-3f);
  EXPECT_EQ(parametersOf(c86), (std::vector<int>{55, 54}));
  EXPECT_FLOAT_EQ(c86.tracks[0].keys[0].values[0], 0.4f);
  EXPECT_FLOAT_EQ(c86.tracks[1].keys[0].values[0], 0.8f);
  // Later in the list, so where both are active its values remain.
  evaluateTracks(200);
  // Beat 200 lies inside both clip 84 (147 to 251) and clip 86. Clip 84 alone would give 0.79 for
  // parameter 55, so 0.4 shows that the later clip was applied last.
  EXPECT_FLOAT_EQ(
      engine().parameters.current[static_cast<uint32_t>(engine().parameters.descriptors[55].firstSlot)],
      0.4f);

  for (uint32_t i = 87; i <= 94; ++i) EXPECT_EQ(clip(i).tracks.count, 0u) << "clip " << i;
}

TEST_F(BuiltinShow, TheFieldOfViewWorkedOutByHand) {
  load();
  // Slot 27 is the single component of parameter 12. Being a reference, it shows the new value
  // after each evaluation; it is taken after loading, when the bank has been filled.
  const float& fieldOfView = engine().parameters.current[27];
  // Clip 12, linear: 50 at local beat 1, 42 at 19; halfway at beat 10.
  evaluateTracks(10);
  // Beat 10 is (10 - 1) / (19 - 1) = 0.5 of the way, and 50 + 0.5 * (42 - 50) = 46.
  EXPECT_FLOAT_EQ(fieldOfView, 46);
  // Clip 14, Hermite, local beat 20 between the keys at 14.262 (28, flags 2) and 24.441 (34,
  // flags 1): it leaves along the slope from 30 at 7.229 and arrives along the slope to 36 at
  // 24.94, dipping below both keys.
  evaluateTracks(94);
  // The position between the keys is 5.738 / 10.179 = 0.5637. The slopes, -2 / 7.033 and 2 / 0.499
  // per beat, times the 10.179 beats give tangents of about -2.895 and 40.80. With the Hermite
  // weights, 0.4050 * 28 + 0.1073 * -2.895 + 0.5950 * 34 - 0.1386 * 40.80 comes to about 25.60.
  EXPECT_NEAR(fieldOfView, 25.60353f, 2e-4f);
}

TEST_F(BuiltinShow, SixTitleCardsOfOne1280x720RgbaPictureEach) {
  load();
  ASSERT_EQ(imageArrayCount(), 6);
  // This count was written by readPictureHeaders, from the size table.
  for (ImageArray* array : engine().imageArrays) EXPECT_EQ(array->layerCount, 1);
  ASSERT_EQ(pictures().size(), 6u);
  for (const PictureFacts& p : pictures()) {
    EXPECT_EQ(p.width, 1280u);
    EXPECT_EQ(p.height, 720u);
    EXPECT_EQ(p.bitDepth, 8);
    EXPECT_EQ(p.colourType, 6);  // RGBA
  }
}

TEST_F(BuiltinShow, TheBankStartsAtTheDefaultsAndSlot295StaysAtMinusOne) {
  load();
  const ParameterBank& bank = engine().parameters;
  // Runs from before the show to past the last node, which ends at 309. Half beats are exact in a
  // float, so showTime can be compared with ==. While the slot holds -1, showTime must come out as
  // the time passed in.
  for (float t = -1; t < 320; t += 0.5f) {
    evaluateTracks(t);
    ASSERT_EQ(bank.current[timeRemapSlot], -1) << "t " << t;
    ASSERT_EQ(showTime, t);
  }
}

// ---- Damaged copies of the built-in streams -------------------------------------------

namespace {

// The damage is a plain function pointer, which the lambdas below convert to because they capture
// nothing. The message is a piece of a regular expression, so brackets in it are escaped.
struct BuiltinDamage {
  const char* name;
  void (*apply)(StreamBytes& bytes);
  const char* message;
};

// The record numbers follow the stream's layout. Record 8 is the type of node 5 and record 218 the
// component count of parameter 203. Record 510 is the last track count, and 511 the first track's
// parameter; that track belongs to clip 12, because the nodes before it have none. From the end,
// 66 link records and 12 link counts follow the image array count. Cutting 400 bytes of values
// removes 100 floats, leaving 294 of the 394 defaults. Halving uses / 4 * 2 to keep an even number
// of bytes, hence whole records.
const BuiltinDamage builtinDamages[] = {
    {"record stream truncated", [](StreamBytes& b) { b.records.resize(b.records.size() - 2); },
     "the record stream ends inside the link values: entry 32 of 33"},
    {"record stream cut in half", [](StreamBytes& b) { b.records.resize(b.records.size() / 4 * 2); },
     "the record stream ends inside the key counts"},
    {"value stream truncated", [](StreamBytes& b) { b.values.resize(b.values.size() - 400); },
     "the value stream ends inside the parameter defaults: entry 294 of 394"},
    {"picture stream truncated", [](StreamBytes& b) { b.png.resize(b.png.size() - 1000); },
     "but the picture stream holds"},
    {"clip count raised", [](StreamBytes& b) { b.setRecord(1, 96); }, "the record stream"},
    {"parameter count raised", [](StreamBytes& b) { b.setRecord(2, 212); }, "the record stream"},
    {"track count raised", [](StreamBytes& b) { b.setRecord(3 + 12 + 211 + 3 * 95 - 1, 500); },
     "the record stream"},
    {"image array count raised", [](StreamBytes& b) { b.setRecord(8150 / 2 - 12 - 66 - 1, 7); },
     "the image size table ends inside the layer counts: entry 0 of 1"},
    {"parameter index out of range", [](StreamBytes& b) { b.setRecord(3 + 12 + 211 + 3 * 95, 211); },
     "track 0 \\(track 0 of clip 12\\) drives parameter 211, but there are only 211 parameters"},
    {"unknown type id", [](StreamBytes& b) { b.setRecord(3 + 5, 9); },
     "node 5 has type id 9, but only type ids 0 to 2 are registered"},
    {"component count 17", [](StreamBytes& b) { b.setRecord(3 + 12 + 203, 17); },
     "parameter 203 has 17 components"},
};

}  // namespace

TEST_F(BuiltinShow, DamagedCopiesStopWithAMessageNamingTheFault) {
  for (const BuiltinDamage& d : builtinDamages) {
    SCOPED_TRACE(d.name);
    // A fresh copy for each row, so one damage does not carry over into the next.
    StreamBytes bytes(builtinProjectStreams());
    d.apply(bytes);
    // The load runs in a child process, which is expected to end with exit code 1, so the loop
    // here goes on to the next row. The pattern is matched against what the child writes to
    // stderr.
    EXPECT_EXIT(loadProject(bytes.streams(), readPictureHeaders), testing::ExitedWithCode(1),
                std::string("^show: show data: .*") + d.message);
  }
}
