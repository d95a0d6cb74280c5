// project_loader_test.cpp — loading hand-made show descriptions, and stopping on damaged ones.
#include "engine/project_loader.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdio>

#include "tests/engine/engine_fixture.h"
#include "tests/engine/test_nodes.h"

namespace {

// Stands in for the picture decoder: records what each array consumed, as the real one does.
struct ConsumedArray {
  uint32_t index;
  std::vector<uint32_t> sizes;
  std::vector<uint8_t> firstBytes;
};
std::vector<ConsumedArray>& consumedArrays() {
  static std::vector<ConsumedArray> arrays;
  return arrays;
}

uint32_t take32(StreamCursor& cursor) {
  uint32_t v = 0;
  EXPECT_TRUE(readStreamWord(cursor, v));
  return v;
}

// Consumes the two streams together: a layer count, then one size per layer, moving the picture
// cursor by that size so that the next layer or array starts where this one ended. For array 1 of
// smallShow() the table words 2, 1, 2 give sizes 1 and 2 and first bytes 0x11 and 0x22. Layers
// must not be empty, since the first byte is read.
void recordImageArray(ImageArray* array, uint32_t index, StreamCursor& sizes, StreamCursor& png) {
  ConsumedArray consumed{index, {}, {}};
  array->layerCount = static_cast<int32_t>(take32(sizes));
  for (int32_t l = 0; l < array->layerCount; ++l) {
    uint32_t bytes = take32(sizes);
    EXPECT_LE(bytes, static_cast<uint32_t>(png.end - png.at));
    consumed.sizes.push_back(bytes);
    consumed.firstBytes.push_back(png.at[0]);
    png.at += bytes;
  }
  // A made-up texture name, so that imageArrayTexture(1) can be checked as 101 without a real
  // texture.
  array->texture = 100 + index;
  consumedArrays().push_back(consumed);
}

// Two nodes and two standalone clips over three parameters, with every field in use.
TestShow smallShow() {
  TestShow show;
  show.nodeTypes = {0, 1};
  // Pairs are kind and value. Kinds and values are written as two separate runs, so the three
  // links of node 1 become 4, 1, 3 and then 0, 1, 38.
  show.links = {{}, {{4, 0}, {1, 1}, {3, 38}}};
  show.parameters = {{1.5f}, {1, 2, 3}, {-1}};
  TestShow::TestClip endClip;
  endClip.start = 251;
  endClip.length = 8;
  TestShow::TestClip sceneClip;  // starts before the clip ahead of it
  // Starts are stored as differences, so this clip is written as 0 - 251 = -251 and the loader has
  // to take negative steps.
  sceneClip.start = 0;
  sceneClip.length = 35;
  TestShow::TestClip hermite;
  hermite.interpolation = 4;
  hermite.blendMode = 2;
  hermite.start = 10;
  hermite.length = 20;
  // Parameter 1 has three components, so its keys carry three values each; parameter 0 carries
  // one. The track without keys sits between two that have some, so reading anything for it would
  // shift the track behind it.
  hermite.tracks = {
      {1, {0, 5, 7}, {{1, 2, 3}, {4, 5, 6}, {7, 8, 9}}, {0, 2, 3}}, {0, {}, {}, {}}, {0, {1}, {{9}}, {1}}};
  TestShow::TestClip linear;
  linear.blendMode = 3;
  linear.start = 12.5f;
  linear.length = 2;
  linear.tracks = {{2, {1, 19}, {{0}, {18}}, {}}};
  show.clips = {endClip, sceneClip, hermite, linear};
  show.images = {{{0x89, 1, 2}}, {{0x11}, {0x22, 0x23}}};
  return show;
}

class ProjectLoader : public EngineTest {
 protected:
  // The reset empties the factory list, so the test factories are registered after it.
  void SetUp() override {
    EngineTest::SetUp();
    consumedArrays().clear();
    registerTestFactories();
  }
  // The copies that streams() makes belong to the bytes argument, so the pointers given to the
  // loader stay valid for the length of this call, also when the argument is a temporary.
  void load(const StreamBytes& bytes) { loadProject(bytes.streams(), recordImageArray); }
};

}  // namespace

TEST_F(ProjectLoader, BuildsNodesClipsParametersTracksImagesAndLinks) {
  load(StreamBytes(smallShow()));
  Engine& e = engine();

  ASSERT_EQ(e.nodes.count, 2u);
  EXPECT_EQ(static_cast<RecordingNode*>(e.nodes[0])->typeId, 0);
  EXPECT_EQ(static_cast<RecordingNode*>(e.nodes[1])->typeId, 1);
  ASSERT_EQ(e.clips.count, 4u);
  EXPECT_EQ(e.clips[0], &e.nodes[0]->clip);
  EXPECT_EQ(e.clips[1], &e.nodes[1]->clip);
  e.clips[1]->start = 3;  // one object: the node's range moves with its clip
  EXPECT_EQ(e.nodes[1]->clip.start, 3);
  e.clips[1]->start = 0;

  struct ClipFacts {
    float start, end;
    int blendMode, interpolation;
    uint32_t tracks;
  } clips[] = {{251, 259, 0, 1, 0}, {0, 35, 0, 1, 0}, {10, 30, 2, 4, 3}, {12.5f, 14.5f, 3, 1, 1}};
  for (uint32_t i = 0; i < 4; ++i) {
    SCOPED_TRACE(testing::Message() << "clip " << i);
    EXPECT_EQ(e.clips[i]->start, clips[i].start);
    EXPECT_EQ(e.clips[i]->end, clips[i].end);
    EXPECT_EQ(e.clips[i]->blendMode, clips[i].blendMode);
    EXPECT_EQ(e.clips[i]->interpolation, clips[i].interpolation);
    EXPECT_EQ(e.clips[i]->tracks.count, clips[i].tracks);
  }

  const ParameterBank& bank = e.parameters;
  ASSERT_EQ(bank.descriptors.count, 3u);
  // firstSlot is the running sum of the component counts 1, 3, 1, giving slots 0, 1 and 4 and five
  // slots in total.
  EXPECT_EQ(bank.descriptors[1].firstSlot, 1);
  EXPECT_EQ(bank.descriptors[2].firstSlot, 4);
  float defaults[] = {1.5f, 1, 2, 3, -1};
  ASSERT_EQ(bank.current.count, 5u);
  for (uint32_t s = 0; s < 5; ++s) {
    EXPECT_EQ(bank.current[s], defaults[s]);
    EXPECT_EQ(bank.previous[s], defaults[s]);
  }
  EXPECT_EQ(bank.descriptors[1].defaults.count, 3u);
  EXPECT_EQ(bank.descriptors[1].defaults[2], 3);

  const Track& threeKeys = e.clips[2]->tracks[0];
  EXPECT_EQ(threeKeys.parameter, 1);
  ASSERT_EQ(threeKeys.keys.count, 3u);
  // Stored as the steps 0, 5, 2 and summed per track, starting from 0 again for the next one.
  EXPECT_EQ(threeKeys.keys[1].time, 5);
  EXPECT_EQ(threeKeys.keys[2].time, 7);
  ASSERT_EQ(threeKeys.keys[2].values.count, 3u);
  EXPECT_EQ(threeKeys.keys[2].values[0], 7);
  EXPECT_EQ(threeKeys.keys[1].flags, 2);
  EXPECT_EQ(threeKeys.keys[2].flags, 3);
  EXPECT_EQ(e.clips[2]->tracks[1].keys.count, 0u);  // consumes no times, values or flags
  EXPECT_EQ(e.clips[2]->tracks[2].keys[0].values[0], 9);
  EXPECT_EQ(e.clips[2]->tracks[2].keys[0].flags, 1);
  const Track& linear = e.clips[3]->tracks[0];
  EXPECT_EQ(linear.keys[1].time, 19);
  EXPECT_EQ(linear.keys[1].values[0], 18);
  EXPECT_EQ(linear.keys[1].flags, 0);

  ASSERT_EQ(consumedArrays().size(), 2u);
  EXPECT_EQ(consumedArrays()[1].sizes, (std::vector<uint32_t>{1, 2}));
  EXPECT_EQ(consumedArrays()[1].firstBytes, (std::vector<uint8_t>{0x11, 0x22}));
  EXPECT_EQ(imageArrayCount(), 2);
  EXPECT_EQ(imageArrayTexture(1), 101u);

  EXPECT_EQ(e.nodes[0]->clip.links.count, 0u);
  // findLink returns the value found under a kind, findLinkIndex the position in the node's list:
  // kind 4 is at position 0.
  EXPECT_EQ(e.nodes[1]->findLink(3, 0), 38);
  EXPECT_EQ(e.nodes[1]->findLink(1, 0), 1);
  EXPECT_EQ(e.nodes[1]->findLinkIndex(4, 0), 0);
  for (uint32_t i = 2; i < 4; ++i) EXPECT_EQ(e.clips[i]->links.count, 0u);
}

TEST_F(ProjectLoader, StartsAndKeyTimesAccumulateInSinglePrecision) {
  TestShow show;
  show.nodeTypes = {1};
  show.parameters = {{0}};
  show.clips.resize(4);
  show.clips[0].tracks = {{0, {}, {}, {}}};
  StreamBytes bytes(show);
  // Deltas written directly: 0.1 four times over, where a double sum would differ.
  std::vector<float> values = {0.1f, 0.1f, 0.1f, 0.1f, 1, 1, 1, 1, 0};
  // Replaces the block TestShow would write, because subtracting absolute starts need not give
  // steps of exactly 0.1f. The nine entries are four start steps, four lengths and one parameter
  // default; the track has no keys and adds none.
  bytes.values = littleEndianBytes(values);
  load(bytes);
  float running = 0.0f;
  for (uint32_t i = 0; i < 4; ++i) {
    running = running + 0.1f;
    EXPECT_EQ(engine().clips[i]->start, running);
    EXPECT_EQ(engine().clips[i]->end, running + 1.0f);
  }
}

TEST_F(ProjectLoader, KeyFlagsAreReadOnlyForHermiteClips) {
  TestShow show = smallShow();
  show.clips[2].interpolation = 1;  // its six keys now consume no flag entries
  StreamBytes bytes(show);
  load(bytes);
  EXPECT_EQ(engine().clips[2]->tracks[0].keys[2].flags, 0);
  // The links come after the flags in the record stream, so a loader that still read flags would
  // take wrong entries for them.
  EXPECT_EQ(engine().nodes[1]->findLink(3, 0), 38);
}

TEST_F(ProjectLoader, ParametersOfSixteenComponentsConsumeSixteenValuesPerKey) {
  TestShow show;
  show.nodeTypes = {0};
  std::vector<float> sixteen(16);
  for (int i = 0; i < 16; ++i) sixteen[static_cast<size_t>(i)] = static_cast<float>(i);
  // Sixteen components pass, while the damage table below has 17 refused. Slots 0 to 15 go to this
  // parameter and slot 16 to the next.
  show.parameters = {sixteen, {7}};
  show.clips.resize(2);
  std::vector<float> key(16, 0.5f);
  show.clips[1].tracks = {{0, {0, 1}, {key, key}, {}}, {1, {0}, {{3}}, {}}};
  load(StreamBytes(show));
  EXPECT_EQ(engine().parameters.current.count, 17u);
  EXPECT_EQ(engine().parameters.current[15], 15);
  EXPECT_EQ(engine().parameters.current[16], 7);
  EXPECT_EQ(engine().clips[1]->tracks[0].keys[1].values.count, 16u);
  // Reads 3 only if the two keys before it took 2 * 16 = 32 values.
  EXPECT_EQ(engine().clips[1]->tracks[1].keys[0].values[0], 3);
}

// ---- Damaged streams ----------------------------------------------------------------

namespace {

// Value entry `index` set to the float of `bits`.
void setValue(StreamBytes& b, uint32_t index, uint32_t bits) {
  // Copies the bit pattern instead of a float, so that a NaN or an infinity arrives unchanged. In
  // smallShow() entries 0-3 are the start steps, 4-7 the lengths and 8-13 the key times.
  std::memcpy(b.values.data() + 4 * index, &bits, 4);
}

struct Damage {
  const char* name;
  // Edits the bytes of an intact smallShow(). Byte 4 of the size table is the low byte of its
  // second word, so writing 200 turns the sizes 3, 1, 2 into 200, 1, 2, which add up to 203.
  void (*apply)(StreamBytes& bytes);
  // A regular expression for part of the message, hence the escaped parentheses. Entry numbers
  // count inside the named field: with the track counts 0, 0, 3, 60000 the stream should hold
  // 60003 track parameters, but they start at entry 20 of 41, so entry 21 is the first absent one.
  const char* message;
};

// Record entries of smallShow(): 0-2 counts, 3-4 type ids, 5-7 component counts, 8-11 blend
// modes, 12-15 interpolations, 16-19 track counts, 20-23 track parameters, 24-27 key counts,
// 28-31 key flags, 32 image array count, 33-34 link counts, 35-37 kinds, 38-40 values.
const Damage damages[] = {
    {"empty record stream", [](StreamBytes& b) { b.records.clear(); },
     "record stream ends inside the node, clip and parameter counts: entry 0 of 3"},
    {"record stream cut in the links", [](StreamBytes& b) { b.records.resize(2 * 39); },
     "record stream ends inside the link values: entry 1 of 3"},
    {"record stream of an odd length", [](StreamBytes& b) { b.records.pop_back(); },
     "record stream is 81 bytes long, not a whole number of 2-byte entries"},
    {"node count raised", [](StreamBytes& b) { b.setRecord(0, 3); }, "record stream"},
    {"clip count below the node count", [](StreamBytes& b) { b.setRecord(1, 1); },
     "gives 1 clips for 2 nodes"},
    {"unknown type id", [](StreamBytes& b) { b.setRecord(4, 3); },
     "node 1 has type id 3, but only type ids 0 to 2 are registered"},
    {"component count 0", [](StreamBytes& b) { b.setRecord(6, 0); }, "parameter 1 has 0 components"},
    {"component count 17", [](StreamBytes& b) { b.setRecord(7, 17); }, "parameter 2 has 17 components"},
    {"track count raised", [](StreamBytes& b) { b.setRecord(19, 60000); },
     "record stream ends inside the track parameters: entry 21 of 60003"},
    {"parameter index out of range", [](StreamBytes& b) { b.setRecord(22, 3); },
     "track 2 \\(track 2 of clip 2\\) drives parameter 3, but there are only 3 parameters"},
    {"key count raised", [](StreamBytes& b) { b.setRecord(24, 9000); },
     "record stream ends inside the key flags"},
    // One flag fewer: every later field shifts by one entry, which the end shows.
    {"key count lowered", [](StreamBytes& b) { b.setRecord(24, 2); },
     "record stream has 3 entries after the link values"},
    {"image array count raised", [](StreamBytes& b) { b.setRecord(32, 3); }, "image size table ends inside"},
    {"link count raised", [](StreamBytes& b) { b.setRecord(34, 4); },
     "record stream ends inside the link values: entry 2 of 4"},
    {"value stream cut", [](StreamBytes& b) { b.values.resize(b.values.size() - 4); },
     "value stream ends inside the parameter defaults: entry 4 of 5"},
    {"value stream too long", [](StreamBytes& b) { b.values.resize(b.values.size() + 8); },
     "value stream has 2 entries after the parameter defaults"},
    {"image size larger than the pictures", [](StreamBytes& b) { b.imageSizes[4] = 200; },
     "image size table lists 203 bytes of pictures, but the picture stream holds 6 bytes"},
    {"picture stream cut", [](StreamBytes& b) { b.png.pop_back(); }, "but the picture stream holds 5 bytes"},
    {"image array without layers", [](StreamBytes& b) { b.imageSizes[0] = 0; },
     "image array 0 has no layers"},
    // Links and times the nodes would stop on, or never end on, only when the show reaches them.
    {"program link to a compute program", [](StreamBytes& b) { b.setRecord(40, 40); },
     "in the record stream, link 2 of node 1 \\(kind 3\\): value 40 is not a ray-marched program \\(one of "
     "35, "
     "37, 38, 65535\\)"},
    {"particle link to no program", [](StreamBytes& b) { b.setRecord(38, 9999); },
     "link 0 of node 1 \\(kind 4\\): value 9999 is not a particle simulation program"},
    {"mesh link to no mesh",
     [](StreamBytes& b) {
       // The kind changes along with the value: link 1 goes from kind 1 to kind 5, whose values
       // are checked as meshes.
       b.setRecord(39, 5);
       b.setRecord(36, 5);
     },
     "link 1 of node 1 \\(kind 5\\): value 5 is not a skinned mesh \\(one of 0\\)"},
    {"NaN clip start", [](StreamBytes& b) { setValue(b, 0, 0x7fc00000); },
     "in the value stream, clip 0 starts at NaN, not a finite beat"},
    {"infinite clip length", [](StreamBytes& b) { setValue(b, 4 + 1, 0x7f800000); },
     "in the value stream, clip 1 ends at \\+infinity, not a finite beat"},
    {"infinite key time", [](StreamBytes& b) { setValue(b, 8 + 1, 0xff800000); },
     "in the value stream, key 1 of track 0 of clip 2 is at -infinity, not a finite beat"},
};

}  // namespace

TEST_F(ProjectLoader, ADamagedStreamStopsWithAMessageNamingIt) {
  for (const Damage& d : damages) {
    SCOPED_TRACE(d.name);
    StreamBytes bytes(smallShow());
    d.apply(bytes);
    // EXPECT_EXIT runs the load in a child process, so the exit ends the child and the loop goes
    // on with an engine still empty here.
    EXPECT_EXIT(load(bytes), testing::ExitedWithCode(1), std::string("^show: show data: .*") + d.message);
  }
}

TEST_F(ProjectLoader, NothingIsBuiltBeforeTheStreamsAreValidated) {
  StreamBytes bytes(smallShow());
  bytes.setRecord(22, 3);  // read long after the nodes are made
  EXPECT_EXIT({ validateProject(bytes.streams(), 3); }, testing::ExitedWithCode(1), "drives parameter 3");
  // Drops the test factories, so that the three below take type ids 0 to 2 and validation gets as
  // far as the bad parameter.
  resetEngine();
  for (int i = 0; i < 3; ++i)
    engine().factories.push([](int) -> Node* {
      // EXPECT_EXIT matches the child's stderr, so a line printed there reveals a node made before
      // the check failed.
      std::fprintf(stderr, "a node was made\n");
      return new RecordingNode;
    });
  EXPECT_EXIT(load(bytes), testing::ExitedWithCode(1),
              testing::AllOf(testing::HasSubstr("drives parameter 3"),
                             testing::Not(testing::HasSubstr("a node was made"))));
}

TEST_F(ProjectLoader, ANodeTheFactoryCannotMakeStops) {
  resetEngine();
  // Type id 0 is registered, so the show passes validation and the stop comes from the null that
  // the factory returns.
  engine().factories.push([](int) -> Node* { return nullptr; });
  TestShow show;
  show.nodeTypes = {0};
  show.clips.resize(1);
  EXPECT_EXIT(load(StreamBytes(show)), testing::ExitedWithCode(1),
              "node 0 \\(type id 0\\) could not be created");
}

TEST_F(ProjectLoader, LoadingASecondShowStops) {
  load(StreamBytes(smallShow()));
  EXPECT_EXIT(load(StreamBytes(smallShow())), testing::ExitedWithCode(1), "already loaded");
}
