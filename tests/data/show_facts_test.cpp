// show_facts_test.cpp — the built-in show, decoded from the streams the player embeds: its
// counts, parameter layout and defaults, node table, telling clips, distributions and pictures.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <vector>

#include "data/binding_table.h"
#include "data/probe_table.h"
#include "data/show_streams.h"
#include "tests/tools/test_files.h"
#include "tools/showdump/show_stream_reader.h"

#define STB_IMAGE_STATIC
#define STB_IMAGE_IMPLEMENTATION
#include <stb/stb_image.h>

namespace {

// Decodes the embedded streams on the first call and hands the same const model to later callers,
// so the tests share one decode and cannot alter it for one another. Pointers into the model stay
// good for the whole run. The tests compare it with literal tables, add up its parts, or check it
// against the binding and probe tables.
const ShowModel& show() {
  static const ShowModel model = readShowStreams(builtinStreams());
  return model;
}

// The defaults of parameters 0-210, one row per parameter; the row length is its component count.
const std::vector<std::vector<float>> expectedDefaults = {
    /*   0 */ {1.7f},
    /*   1 */ {0.0f},
    /*   2 */ {0.0f},
    /*   3 */ {1.0f},
    /*   4 */ {1.0f, 0.6f, 0.3f},
    /*   5 */ {1.0f, 1.0f, 1.0f},
    /*   6 */ {0.0f, 0.0f, 0.0f, 0.0f},
    /*   7 */ {0.0f},
    /*   8 */ {0.0f, 0.0f, 0.0f},
    /*   9 */ {1.0f, 1.0f, 1.0f},
    /*  10 */ {0.0f, 0.0f, -1.0f},
    /*  11 */ {0.0f, 1.0f, 0.0f},
    /*  12 */ {60.0f},
    /*  13 */ {0.0f},
    /*  14 */ {2.0f},
    /*  15 */ {1.0f},
    /*  16 */ {1.0f},
    /*  17 */ {1.0f, 1.0f, 1.0f},
    /*  18 */ {100.0f},
    /*  19 */ {200.0f, 200.0f},
    /*  20 */ {300.0f, 300.0f},
    /*  21 */ {0.0f},
    /*  22 */ {0.0f},
    /*  23 */ {1.8f},
    /*  24 */ {-10.0f},
    /*  25 */ {0.0f},
    /*  26 */ {0.0f},
    /*  27 */ {1000.0f},
    /*  28 */ {0.1f},
    /*  29 */ {1.0f},
    /*  30 */ {2.0f},
    /*  31 */ {0.0f},
    /*  32 */ {0.0f},
    /*  33 */ {0.0f},
    /*  34 */ {0.5f, 0.5f},
    /*  35 */ {0.0f},
    /*  36 */ {1.0f},
    /*  37 */ {1.0f, 1.0f, 1.0f},
    /*  38 */ {0.5f},
    /*  39 */ {0.0f},
    /*  40 */ {0.48f},
    /*  41 */ {1.0f},
    /*  42 */ {0.0f},
    /*  43 */ {0.05f},
    /*  44 */ {0.1f},
    /*  45 */ {0.5f},
    /*  46 */ {0.8f},
    /*  47 */ {0.0f},
    /*  48 */ {0.0f, 0.0f, 0.0f},
    /*  49 */ {1.0f, 1.0f, 1.0f},
    /*  50 */ {1.0f, 1.0f, 1.0f},
    /*  51 */ {1.0f},
    /*  52 */ {0.0f},
    /*  53 */ {1.0f},
    /*  54 */ {0.0f},
    /*  55 */ {0.0f},
    /*  56 */ {0.1f},
    /*  57 */ {0.0f},
    /*  58 */ {0.1f},
    /*  59 */ {0.0f},
    /*  60 */ {1.0f},
    /*  61 */ {0.0f, 0.0f, 0.0f, 0.0f},
    /*  62 */ {1.0f, 1.0f, 1.0f},
    /*  63 */ {1.0f, 1.0f, 1.0f},
    /*  64 */ {0.0f},
    /*  65 */ {0.0f},
    /*  66 */ {1.0f},
    /*  67 */ {0.15f},
    /*  68 */ {0.4f},
    /*  69 */ {0.16f},
    /*  70 */ {1.0f},
    /*  71 */ {0.025f},
    /*  72 */ {0.25f},
    /*  73 */ {8.0f},
    /*  74 */ {80.0f},
    /*  75 */ {0.0f},
    /*  76 */ {1.0f},
    /*  77 */ {1.0f},
    /*  78 */ {1.0f},
    /*  79 */ {0.0f},
    /*  80 */ {0.1f},
    /*  81 */ {1.0f},
    /*  82 */ {1.0f},
    /*  83 */ {1.0f},
    /*  84 */ {1.0f},
    /*  85 */ {0.1f},
    /*  86 */ {0.0f},
    /*  87 */ {7.0f},
    /*  88 */ {11.0f},
    /*  89 */ {0.0f},
    /*  90 */ {100.0f},
    /*  91 */ {1.0f},
    /*  92 */ {1.0f, 1.0f, 1.0f},
    /*  93 */ {0.0f, 0.0f, -1.0f},
    /*  94 */ {0.0f, 1.0f, 0.0f},
    /*  95 */ {0.0f},
    /*  96 */ {0.0f},
    /*  97 */ {1.0f},
    /*  98 */ {1.0f},
    /*  99 */ {1000.0f},
    /* 100 */ {0.0f, 1.0f, 5.0f},
    /* 101 */ {1.0f},
    /* 102 */ {1.0f},
    /* 103 */ {1.0f, 1.0f, 1.0f},
    /* 104 */ {1000.0f},
    /* 105 */ {0.0f},
    /* 106 */ {50.0f, 0.05f},
    /* 107 */ {0.82f, 0.82f, 0.7f},
    /* 108 */ {0.78f, 0.75f, 0.52f},
    /* 109 */ {0.6f, 0.55f, 0.1f},
    /* 110 */ {0.7f, 0.45f, 0.47f},
    /* 111 */ {0.2f, 0.3f, 0.95f},
    /* 112 */ {0.522f, 0.52f, 0.498f},
    /* 113 */ {0.25f, 0.142f, 0.033f},
    /* 114 */ {0.4f, 0.07f, 0.08f},
    /* 115 */ {0.684f, 0.682f, 0.673f},
    /* 116 */ {1.0f, 1.0f, 1.0f},
    /* 117 */ {0.0f},
    /* 118 */ {-0.5f},
    /* 119 */ {0.8f},
    /* 120 */ {1.0f, 1.0f, 1.0f},
    /* 121 */ {800.0f},
    /* 122 */ {1.0f},
    /* 123 */ {0.0f},
    /* 124 */ {0.0f},
    /* 125 */ {1.0f},
    /* 126 */ {0.5f},
    /* 127 */ {1.0f, 0.0f, 0.0f},
    /* 128 */ {0.0f, 1.0f, 0.0f},
    /* 129 */ {0.0f, 0.0f, 1.0f},
    /* 130 */ {0.0f},
    /* 131 */ {0.0f},
    /* 132 */ {0.0f, 0.0f, 0.0f},
    /* 133 */ {20.0f, 10.0f},
    /* 134 */ {0.0f},
    /* 135 */ {0.0f},
    /* 136 */ {1.0f, 1.0f, 1.0f},
    /* 137 */ {0.0f},
    /* 138 */ {1.0f},
    /* 139 */ {1.0f},
    /* 140 */ {3.0f},
    /* 141 */ {50.0f},
    /* 142 */ {10.0f},
    /* 143 */ {0.0f},
    /* 144 */ {0.05f},
    /* 145 */ {0.0f},
    /* 146 */ {0.0f},
    /* 147 */ {10.0f},
    /* 148 */ {1.0f},
    /* 149 */ {0.05f, 0.1f, 0.15f},
    /* 150 */ {0.3f},
    /* 151 */ {1.0f, 1.0f, 1.0f},
    /* 152 */ {0.0f},
    /* 153 */ {0.0f},
    /* 154 */ {1.0f},
    /* 155 */ {1.0f},
    /* 156 */ {1.0f},
    /* 157 */ {0.0f},
    /* 158 */ {96.0f},
    /* 159 */ {2.0f},
    /* 160 */ {0.95f},
    /* 161 */ {0.0f, 0.0f, 0.0f},
    /* 162 */ {0.0f},
    /* 163 */ {1.0f},
    /* 164 */ {0.3f},
    /* 165 */ {0.2f, 0.2f, 0.2f},
    /* 166 */ {300.0f, 300.0f, 300.0f},
    /* 167 */ {0.0f},
    /* 168 */ {0.5f, 0.5f, 0.5f, 0.5f},
    /* 169 */ {0.1f, 0.1f, 0.1f},
    /* 170 */ {0.0f},
    /* 171 */ {0.6f},
    /* 172 */ {0.1f},
    /* 173 */ {12.0f},
    /* 174 */ {0.5f},
    /* 175 */ {10.0f, 9.0f, 8.5f},
    /* 176 */ {11.5f, -23.6f, 22.8f},
    /* 177 */ {0.015f, 0.13f, 0.4f},
    /* 178 */ {0.05f},
    /* 179 */ {0.0f, 0.0f, 0.0f, 0.0f},
    /* 180 */ {0.0f},
    /* 181 */ {0.0f},
    /* 182 */ {10.0f, 9.0f, 8.5f},
    /* 183 */ {11.5f, -23.6f, 22.8f},
    /* 184 */ {0.0f, 0.0f, 20.0f},
    /* 185 */ {0.0f},
    /* 186 */ {-1.0f},
    /* 187 */ {1.0f, 1.0f, 1.0f},
    /* 188 */ {0.0f, 0.0f, -1.0f},
    /* 189 */ {0.0f, 1.0f, 0.0f},
    /* 190 */ {10.0f},
    /* 191 */ {100.0f},
    /* 192 */ {1.0f},
    /* 193 */ {1.0f},
    /* 194 */ {0.0f},
    /* 195 */ {0.0f},
    /* 196 */ {0.0f, 0.0f, 0.0f, 0.0f},
    /* 197 */ {0.0f},
    /* 198 */ {0.0f},
    /* 199 */ {10.0f, 10.0f, 10.0f},
    /* 200 */ {10.0f, 10.0f, 10.0f},
    /* 201 */ {10.0f, 10.0f, 10.0f},
    /* 202 */ {10.0f, 10.0f, 10.0f},
    /* 203 */ {1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f},
    /* 204 */ {0.0f},
    /* 205 */ {0.0f},
    /* 206 */ {0.0f},
    /* 207 */
    {0.0625f, 0.0f, 0.1875f, 0.0f, 0.3125f, 0.0f, 0.4375f, 0.0f, 0.5625f, 0.0f, 0.6875f, 0.0f, 0.8125f, 0.0f,
     0.9375f, 0.0f},
    /* 208 */
    {0.0625f, 0.0f, 0.1875f, 0.0f, 0.3125f, 0.0f, 0.4375f, 0.0f, 0.5625f, 0.0f, 0.6875f, 0.0f, 0.8125f, 0.0f,
     0.9375f, 0.0f},
    /* 209 */
    {0.0625f, 0.0f, 0.1875f, 0.0f, 0.3125f, 0.0f, 0.4375f, 0.0f, 0.5625f, 0.0f, 0.6875f, 0.0f, 0.8125f, 0.0f,
     0.9375f, 0.0f},
    /* 210 */ {1.0f},
};

// Builds one little-endian entry of size bytes; index counts entries, not bytes. With size 2,
// index 2 reads bytes 4 and 5: 0xD3 and 0x00 give 0xD3 | 0x00 << 8 = 211. A size above 4 would
// shift a 32-bit value by 32 bits or more, which is undefined. No length is passed in, so the
// caller must keep the entry inside the array.
uint32_t entryAt(const uint8_t* bytes, size_t index, size_t size) {
  uint32_t value = 0;
  for (size_t i = 0; i < size; ++i) value |= static_cast<uint32_t>(bytes[index * size + i]) << (8 * i);
  return value;
}

TEST(ShowFacts, StreamSizes) {
  // Read straight from the bytes, without the decoder: the counts that open the record stream
  // and the size table's one-layer arrays.
  EXPECT_EQ(entryAt(builtinRecordStream, 0, 2), 12u);
  // The second count is the clips, nodes included, and the third the parameters; the decoded model
  // must show the same 95 and 211 in the tests below.
  EXPECT_EQ(entryAt(builtinRecordStream, 1, 2), 95u);
  EXPECT_EQ(entryAt(builtinRecordStream, 2, 2), 211u);
  uint32_t sizeSum = 0;
  // Each array has a pair of 4-byte entries here, its layer count and then its byte count, so
  // array 2 sits at entries 4 and 5. Six pairs of 8 bytes make the 48 bytes expected below. The
  // pairing depends on one layer per array, hence the check on the count.
  for (size_t a = 0; a < 6; ++a) {
    EXPECT_EQ(entryAt(builtinImageSizeTable, 2 * a, 4), 1u) << "array " << a;
    sizeSum += entryAt(builtinImageSizeTable, 2 * a + 1, 4);
  }
  // The PNGs fill the picture stream end to end, so their sizes must add up to its full length.
  EXPECT_EQ(sizeSum, builtinPngStreamBytes);
  EXPECT_EQ(builtinRecordStreamBytes, 8150u);
  EXPECT_EQ(builtinValueStreamBytes, 36980u);
  EXPECT_EQ(builtinImageSizeTableBytes, 48u);
  // The same total again, this time from the layers the decoder cut out. A byte lost or handed out
  // twice on the way would change the sum.
  uint32_t pictures = 0;
  for (const ShowImageArray& a : show().imageArrays)
    for (const std::vector<uint8_t>& layer : a.layers) pictures += static_cast<uint32_t>(layer.size());
  EXPECT_EQ(builtinPngStreamBytes, pictures);
}

TEST(ShowFacts, ParameterLayoutAndDefaults) {
  const ShowModel& m = show();
  ASSERT_EQ(m.parameters.size(), 211u);
  // Both sizes are asserted before the loop, which uses the model's parameter numbers to index
  // expectedDefaults.
  ASSERT_EQ(expectedDefaults.size(), 211u);
  size_t floats = 0;
  std::map<size_t, size_t> firstSlot;
  // A parameter's first slot is the sum of the component counts before it, so the slot is noted
  // before the sum moves on. Parameters 0 to 5 have 1, 1, 1, 1, 3 and 3 components, which puts
  // parameter 6 at slot 10.
  for (size_t p = 0; p < m.parameters.size(); ++p) {
    firstSlot[p] = floats;
    floats += m.parameters[p].defaults.size();
    EXPECT_EQ(m.parameters[p].defaults, expectedDefaults[p]) << "parameter " << p;
  }
  // Parameter 207 starts at slot 345; three blocks of 16 and the single last value bring the bank
  // to 345 + 48 + 1 = 394 floats.
  EXPECT_EQ(floats, 394u);
  // The slots engine code and the binding table single out.
  EXPECT_EQ(firstSlot[6], 10u);
  EXPECT_EQ(firstSlot[9], 18u);
  // Parameter 11 takes slots 24 to 26, so its last component sits right before parameter 12 at
  // slot 27.
  EXPECT_EQ(firstSlot[11] + 2, 26u);
  EXPECT_EQ(firstSlot[12], 27u);
  EXPECT_EQ(firstSlot[186], 295u);
  EXPECT_EQ(firstSlot[204], 342u);
  EXPECT_EQ(firstSlot[207], 345u);
  EXPECT_EQ(m.parameters[186].defaults, std::vector<float>{-1.0f});
}

TEST(ShowFacts, NodeTable) {
  struct Row {
    uint16_t type;
    float start, end;
    std::vector<std::pair<uint16_t, uint16_t>> links;
  };
  // The links that ten of the twelve nodes share, as pairs of kind and value. Node 7 differs in
  // its kind 1 link, and node 0 has no links.
  const std::vector<std::pair<uint16_t, uint16_t>> probe0 = {{4, 0}, {1, 0}, {3, 38}};
  const Row rows[] = {
      {0, 251, 259, {}},     {1, 0, 35, probe0},
      {1, 115, 147, probe0}, {1, 35, 74, probe0},
      {1, 99, 115, probe0},  {1, 147, 179, probe0},
      {1, 179, 211, probe0}, {1, 211, 251, {{4, 0}, {1, 1}, {3, 38}}},
      {1, 260, 276, probe0}, {1, 276, 292, probe0},
      {1, 293, 309, probe0}, {1, 74, 99, probe0},
  };
  const ShowModel& m = show();
  ASSERT_EQ(m.nodeCount, 12u);
  ASSERT_EQ(m.clips.size(), 95u);
  // The nodes are the first entries of the clip list, so node n and clip n are the same entry.
  // They carry times and links but no tracks; the animation sits in the clips from 12 on.
  for (size_t n = 0; n < 12; ++n) {
    const ShowClip& c = m.clips[n];
    EXPECT_EQ(c.nodeType, rows[n].type) << "node " << n;
    EXPECT_EQ(c.start, rows[n].start) << "node " << n;
    EXPECT_EQ(c.end, rows[n].end) << "node " << n;
    // The links are unpacked into pairs so that the whole list compares in one step, its order and
    // length included.
    std::vector<std::pair<uint16_t, uint16_t>> links;
    for (const ShowLink& l : c.links) links.emplace_back(l.kind, l.value);
    EXPECT_EQ(links, rows[n].links) << "node " << n;
    EXPECT_TRUE(c.tracks.empty()) << "node " << n;
  }
  // In time order the scenes of playback follow each other without gaps up to the end node.
  const int order[] = {1, 3, 11, 4, 2, 5, 6, 7};
  // Holds the end of the scene before. Node 1 runs from 0 to 35, so node 3 must start at exactly
  // 35, and so on until node 7 ends at 251, where node 0 begins. Nodes 8 to 10 lie later and are
  // left out of the walk.
  float at = 0.0f;
  for (int n : order) {
    EXPECT_EQ(m.clips[n].start, at) << "node " << n;
    at = m.clips[n].end;
  }
  EXPECT_EQ(at, m.clips[0].start);
}

// Keeps the stream order and any repeats, so a comparison with this list also pins the order of
// the tracks.
std::vector<uint32_t> parametersOf(const ShowClip& c) {
  std::vector<uint32_t> out;
  for (const ShowTrack& t : c.tracks) out.push_back(t.parameter);
  return out;
}

// Key times count beats from the start of their clip, not of the show: the key at 7.229 in clip
// 14, which starts at beat 74, falls on beat 81.229.
std::vector<float> keyTimes(const ShowTrack& t) {
  std::vector<float> out;
  for (const ShowKey& k : t.keys) out.push_back(k.time);
  return out;
}

TEST(ShowFacts, TellingClips) {
  const std::vector<ShowClip>& c = show().clips;
  EXPECT_EQ(c[12].start, 0.0f);
  EXPECT_EQ(c[12].end, 35.0f);
  EXPECT_EQ(c[12].blendMode, 0);
  EXPECT_EQ(c[12].interpolation, 1);
  EXPECT_EQ(parametersOf(c[12]), (std::vector<uint32_t>{10, 12, 9, 96, 204, 205, 11}));
  for (const ShowTrack& t : c[12].tracks) EXPECT_EQ(keyTimes(t), (std::vector<float>{1.0f, 19.0f}));

  EXPECT_EQ(c[14].start, 74.0f);
  EXPECT_EQ(c[14].end, 99.0f);
  EXPECT_EQ(c[14].blendMode, 0);
  EXPECT_EQ(c[14].interpolation, 4);
  EXPECT_EQ(parametersOf(c[14]), (std::vector<uint32_t>{204, 205, 9, 10, 11, 12, 13, 14, 15, 30}));
  for (const ShowTrack& t : c[14].tracks)
    EXPECT_EQ(keyTimes(t), (std::vector<float>{0.0f, 7.229f, 14.262f, 24.441f, 24.94f}));

  // The one clip with interpolation 2, as the totals in the next test confirm.
  EXPECT_EQ(c[21].start, 276.0f);
  EXPECT_EQ(c[21].end, 292.0f);
  EXPECT_EQ(c[21].interpolation, 2);
  ASSERT_EQ(c[21].tracks.size(), 10u);
  for (const ShowTrack& t : c[21].tracks)
    EXPECT_EQ(keyTimes(t), (std::vector<float>{0.0f, 3.932f, 8.054f, 12.035f, 15.736f}));

  // The one clip with blend mode 2.
  EXPECT_EQ(c[60].start, 35.0f);
  EXPECT_EQ(c[60].end, 74.0f);
  EXPECT_EQ(c[60].blendMode, 2);
  EXPECT_EQ(c[60].interpolation, 4);
  EXPECT_EQ(parametersOf(c[60]), (std::vector<uint32_t>{173, 174}));
  for (const ShowTrack& t : c[60].tracks) EXPECT_EQ(t.keys.size(), 16u);

  // These are the two clips with blend mode 3. Parameters 9 to 12 cover slots 18 to 27 of the
  // bank. The check for an empty list is needed because the loop after it would pass with nothing
  // to look at.
  for (int i : {49, 68}) {
    EXPECT_EQ(c[i].blendMode, 3) << "clip " << i;
    std::vector<uint32_t> params = parametersOf(c[i]);
    EXPECT_FALSE(params.empty());
    for (uint32_t p : params) EXPECT_TRUE(p >= 9 && p <= 12) << "clip " << i << " drives the camera only";
  }

  // A clip whose tracks hold one key each, given as the parameter and the key's value for each
  // track, in track order.
  struct Single {
    int clip;
    float start, end;
    std::vector<std::pair<uint32_t, float>> tracks;
  };
  const Single singles[] = {{84, 147.0f, 251.0f, {{55, 0.79f}, {54, -0.985f}}},
                            {86, 0.7234f, 252.7234f, {{55, 0.4f}, {54, 0.8f}}}};
  for (const Single& s : singles) {
    // Exact: the float running sum of the clip starts lands on the nearest float to each time.
    EXPECT_EQ(c[s.clip].start, s.start) << "clip " << s.clip;
    EXPECT_EQ(c[s.clip].end, s.end) << "clip " << s.clip;
    ASSERT_EQ(c[s.clip].tracks.size(), s.tracks.size());
    for (size_t k = 0; k < s.tracks.size(); ++k) {
      const ShowTrack& t = c[s.clip].tracks[k];
      EXPECT_EQ(t.parameter, s.tracks[k].first);
      // Asserted, since the next line reads the first key.
      ASSERT_EQ(t.keys.size(), 1u);
      EXPECT_EQ(t.keys[0].values, std::vector<float>{s.tracks[k].second});
    }
  }
  // The last eight clips have no tracks, so they set no parameter; they still count towards the
  // 95.
  for (int i = 87; i <= 94; ++i) EXPECT_TRUE(c[i].tracks.empty()) << "clip " << i;
}

TEST(ShowFacts, TotalsAndDistributions) {
  const ShowModel& m = show();
  // The sums run over the whole list, node clips included. Both the blend modes (92 + 1 + 2) and
  // the interpolation kinds (78 + 1 + 16) therefore add up to 95, while the tracks and keys come
  // from clip 12 onwards.
  size_t tracks = 0, keys = 0, values = 0;
  std::map<int, int> blends, kinds, flags;
  for (const ShowClip& c : m.clips) {
    ++blends[c.blendMode];
    ++kinds[c.interpolation];
    for (const ShowTrack& t : c.tracks) {
      ++tracks;
      EXPECT_NE(t.parameter, 186u) << "the time remap slot is never animated";
      for (const ShowKey& k : t.keys) {
        ++keys;
        values += k.values.size();
        // Flags are counted just for the 16 clips with interpolation 4, so the expected 361 + 106
        // + 133 + 7 = 607 is a part of the 2919 keys.
        if (c.interpolation == 4) ++flags[k.flags];
      }
    }
  }
  EXPECT_EQ(tracks, 1439u);
  EXPECT_EQ(keys, 2919u);
  EXPECT_EQ(values, 5742u);
  EXPECT_EQ(blends, (std::map<int, int>{{0, 92}, {2, 1}, {3, 2}}));
  EXPECT_EQ(kinds, (std::map<int, int>{{1, 78}, {2, 1}, {4, 16}}));
  EXPECT_EQ(flags, (std::map<int, int>{{0, 361}, {1, 106}, {2, 133}, {3, 7}}));
}

TEST(ShowFacts, EveryAnimatedParameterReachesAProgramOrTheCameraShake) {
  const ShowModel& m = show();
  // One mark per slot of the parameter bank. A binding row marks componentCount slots from its
  // firstSlot on, and the bound check leaves out slots past the end of the bank.
  std::vector<bool> bound(394, false);
  for (const UniformBinding& row : bindingRows)
    for (int c = 0; c < row.componentCount; ++c)
      if (row.firstSlot + c < 394) bound[static_cast<size_t>(row.firstSlot + c)] = true;
  // The camera shake reads its amplitude and frequency straight from the bank.
  bound[342] = bound[343] = true;
  // The same running sum as in the layout test, needed because tracks name parameters while
  // bindings name slots. It puts parameters 204 and 205 at slots 342 and 343, the two marked by
  // hand above.
  std::vector<size_t> firstSlot;
  size_t slot = 0;
  for (const ShowParameter& p : m.parameters) {
    firstSlot.push_back(slot);
    slot += p.defaults.size();
  }
  for (size_t i = 0; i < m.clips.size(); ++i) {
    // Clips with a blend mode above the multiply mode are passed over, so nothing is demanded of
    // the parameters they drive.
    if (m.clips[i].blendMode > blendMultiplyMode) continue;
    for (const ShowTrack& t : m.clips[i].tracks) {
      bool read = false;
      // One bound component is enough. Parameter 9, for example, counts as read as soon as one of
      // slots 18 to 20 is marked.
      for (size_t c = 0; c < m.parameters[t.parameter].defaults.size(); ++c)
        read = read || bound[firstSlot[t.parameter] + c];
      EXPECT_TRUE(read) << "clip " << i << " animates parameter " << t.parameter << ", which nothing reads";
    }
  }
}

TEST(ShowFacts, BusiestMomentIsBeat82) {
  // Counts tracks rather than clips. A clip is active from its start up to but not including its
  // end, so where one clip ends and the next begins at the same beat, just the later one counts.
  auto activeTracks = [](float beat) {
    size_t n = 0;
    for (const ShowClip& c : show().clips)
      if (c.start <= beat && beat < c.end) n += c.tracks.size();
    return n;
  };
  EXPECT_EQ(activeTracks(82.0f), 181u);
  // Samples beats 0 to 309.75, past the end of the last node at 309. Quarters are exact in a
  // float, so no rounding creeps in. Other beats may tie with beat 82 but not exceed it.
  for (int quarter = 0; quarter < 310 * 4; ++quarter)
    EXPECT_LE(activeTracks(quarter / 4.0f), 181u) << quarter / 4.0f;
}

TEST(ShowFacts, EverySceneHasItsOwnCameraPath) {
  const ShowModel& m = show();
  // Starts at 1 because node 0 is the end node and needs no camera path of its own.
  for (uint32_t n = 1; n < m.nodeCount; ++n) {
    const ShowClip& node = m.clips[n];
    // Indexed by parameter number minus 9. The four marks may come from different clips, as long
    // as each of those clips passes the tests below.
    std::vector<bool> driven(4, false);  // position, forward, up, field of view
    for (size_t i = m.nodeCount; i < m.clips.size(); ++i) {
      const ShowClip& c = m.clips[i];
      // The clip must replace values and cover the whole node; one that starts late or stops early
      // would leave part of the scene without its path.
      if (c.blendMode != 0 || c.start > node.start || c.end < node.end) continue;
      // A covering clip must also share its start or its end with the node. Clip 84, from 147 to
      // 251, covers node 6 from 179 to 211 but shares neither, so it is skipped there.
      if (c.start != node.start && c.end != node.end) continue;  // one laid over this node, not the act
      // At least two keys are required, since a single key would hold the camera still.
      for (const ShowTrack& t : c.tracks)
        if (t.parameter >= 9 && t.parameter <= 12 && t.keys.size() >= 2) driven[t.parameter - 9] = true;
    }
    EXPECT_EQ(driven, std::vector<bool>(4, true)) << "scene " << n;
  }
}

TEST(ShowFacts, CameraKeysAreSensible) {
  // Forward and up near unit length and well apart, the field of view a lens could have.
  auto length = [](const std::vector<float>& v) {
    // Reads three components, so it may be given keys of parameters 10 and 11 but not those of the
    // one-component parameter 12.
    return std::sqrt(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]);
  };
  const ShowModel& m = show();
  size_t checked = 0;
  for (size_t i = m.nodeCount; i < m.clips.size(); ++i) {
    const ShowClip& c = m.clips[i];
    // Clips that blend into values already present need not hold unit vectors or whole angles
    // themselves, so the ranges apply to replacing clips alone.
    if (c.blendMode != blendReplaceMode) continue;
    const ShowTrack* forward = nullptr;
    const ShowTrack* up = nullptr;
    for (const ShowTrack& t : c.tracks) {
      if (t.parameter == 10) forward = &t;
      if (t.parameter == 11) up = &t;
      for (const ShowKey& k : t.keys) {
        if (t.parameter == 10 || t.parameter == 11) {
          EXPECT_NEAR(length(k.values), 1.0f, 0.05f) << "clip " << i << " parameter " << t.parameter;
          ++checked;
        }
        if (t.parameter == 12) {
          EXPECT_GE(k.values[0], 20.0f) << "clip " << i;
          EXPECT_LE(k.values[0], 90.0f) << "clip " << i;
        }
      }
    }
    // The angle between the two can be checked only where one clip drives both.
    if (!forward || !up) continue;
    for (const ShowKey& f : forward->keys)
      for (const ShowKey& u : up->keys) {
        // Exact equality is meant: just the keys that fall on the same time are paired, and the
        // others are left alone.
        if (f.time != u.time) continue;
        // Divided by both lengths because the keys may be up to 5 percent off unit length. A
        // cosine of 0.9 is an angle of about 26 degrees, and the absolute value also rejects an up
        // that points nearly backwards. Parallel directions would leave no sideways axis for the
        // camera.
        float cosine = (f.values[0] * u.values[0] + f.values[1] * u.values[1] + f.values[2] * u.values[2]) /
                       (length(f.values) * length(u.values));
        EXPECT_LT(std::fabs(cosine), 0.9f) << "clip " << i << " at " << f.time << ": up nearly along forward";
      }
  }
  // Keeps the test from passing on nothing, should the filters above stop matching tracks.
  EXPECT_GT(checked, 50u);
}

TEST(ShowFacts, SixTitleCardsOfOne1280x720RgbaLayerEach) {
  const ShowModel& m = show();
  ASSERT_EQ(m.imageArrays.size(), 6u);
  for (size_t a = 0; a < 6; ++a) {
    ASSERT_EQ(m.imageArrays[a].layers.size(), 1u);
    const std::vector<uint8_t>& png = m.imageArrays[a].layers[0];
    int w = 0, h = 0, channels = 0;
    // The last argument asks for four channels per pixel in the result, while channels receives
    // the count in the file itself. That is why the check for 4 below still says something about
    // the PNG.
    stbi_uc* pixels = stbi_load_from_memory(png.data(), static_cast<int>(png.size()), &w, &h, &channels, 4);
    ASSERT_NE(pixels, nullptr) << "card " << a;
    EXPECT_EQ(w, 1280);
    EXPECT_EQ(h, 720);
    EXPECT_EQ(channels, 4);
    size_t covered = 0;
    // Counts pixels whose alpha, the fourth byte, is above zero. The limits below are 2000 and
    // 1280 * 720 / 4 = 230400 pixels.
    for (size_t i = 0; i < size_t(w) * size_t(h); ++i) covered += pixels[i * 4 + 3] > 0;
    EXPECT_EQ(pixels[3], 0) << "the corner is transparent";
    EXPECT_GT(covered, 2000u) << "card " << a << " has text";
    EXPECT_LT(covered, size_t(w) * size_t(h) / 4) << "card " << a << " is mostly transparent";
    // The pixel buffer belongs to the caller and is freed once for each card.
    stbi_image_free(pixels);
  }
  // Each card is shown: some clip switches the overlay to images and picks it.
  for (float card = 0; card < 6; ++card) {
    // The card number is a float because key values are floats; 0 to 5 are exact, so comparing
    // with == works.
    bool shown = false;
    for (const ShowClip& c : m.clips) {
      bool mode = false, picked = false;
      for (const ShowTrack& t : c.tracks) {
        if (t.parameter == 39 && t.keys.size() == 1 && t.keys[0].values[0] > 0.5f) mode = true;
        if (t.parameter == 32 && t.keys.size() == 1 && t.keys[0].values[0] == card) picked = true;
      }
      // One and the same clip must set both parameters, and it must end by beat 251, where the end
      // node takes over.
      shown = shown || (mode && picked && c.end <= 251.0f);
    }
    EXPECT_TRUE(shown) << "card " << card;
  }
}

TEST(ShowFacts, ProbesAreCapturedInsideScenesThatNameThem) {
  const ShowModel& m = show();
  for (uint32_t k = 0; k < probeTableCount; ++k) {
    // Stays at -1 when the probe time falls in no node, such as the gap between 259 and 260. The
    // end node is searched too and gives 0, so the check for at least 1 rejects both cases.
    int scene = -1;
    for (uint32_t n = 0; n < m.nodeCount; ++n)
      if (m.clips[n].start <= probeTable[k].time && probeTable[k].time < m.clips[n].end)
        scene = static_cast<int>(n);
    ASSERT_GE(scene, 1) << "probe " << k << " falls in a scene, not the end node";
    bool named = false;
    // A link of kind 1 holds a probe's index. Probe 0 at beat 275 falls in node 8 (260 to 276),
    // which links to 0; probe 1 at 228 falls in node 7 (211 to 251), which links to 1.
    for (const ShowLink& l : m.clips[scene].links) named = named || (l.kind == 1 && l.value == k);
    EXPECT_TRUE(named) << "scene " << scene << " names probe " << k;
  }
}

}  // namespace
