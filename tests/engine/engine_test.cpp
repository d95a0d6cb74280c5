// engine_test.cpp — the engine context, the parameter bank's layout and the resource lists.
#include "engine/engine.h"

#include <gtest/gtest.h>

#include "tests/engine/engine_fixture.h"
#include "tests/engine/test_nodes.h"

using EngineContext = EngineTest;

TEST_F(EngineContext, EveryCallReturnsTheSameEngine) { EXPECT_EQ(&engine(), &engine()); }

TEST_F(EngineContext, AddParameterPlacesItAfterTheFloatsAlreadyThere) {
  // Ten components fill slots 0 to 9, so the next parameter starts at slot 10 and its three
  // components bring both arrays to 13 floats.
  addTestParameter(std::vector<float>(10, 5.0f));
  ParameterDesc desc;
  desc.componentCount = 3;
  desc.firstSlot = 99;  // overwritten
  engine().parameters.addParameter(desc);
  const ParameterBank& bank = engine().parameters;
  ASSERT_EQ(bank.descriptors.count, 2u);
  EXPECT_EQ(bank.descriptors[1].firstSlot, 10);
  EXPECT_EQ(bank.descriptors[1].componentCount, 3);
  ASSERT_EQ(bank.current.count, 13u);
  ASSERT_EQ(bank.previous.count, 13u);
  for (uint32_t s = 10; s < 13; ++s) {
    // addParameter() leaves the new slots at zero; filling in defaults is the caller's step, as
    // addTestParameter() does.
    EXPECT_EQ(bank.current[s], 0.0f);
    EXPECT_EQ(bank.previous[s], 0.0f);
  }
  // Slot 9 is the last one of the first parameter and shows that growing the array kept the old
  // values.
  EXPECT_EQ(bank.current[9], 5.0f);
}

TEST_F(EngineContext, LookUpsOutsideTheirListsGiveNothing) {
  // The test needs just an address to compare. It can be static because resetEngine() empties the
  // probe list without deleting its entries.
  static int probeStandIn[2];
  auto* fake = reinterpret_cast<EnvironmentProbe*>(probeStandIn);
  EXPECT_EQ(addProbe(fake), 0);
  // The same pointer added twice gets a second index; the list does not merge duplicates.
  EXPECT_EQ(addProbe(fake), 1);
  EXPECT_EQ(probeCount(), 2);
  EXPECT_EQ(probe(0), fake);
  EXPECT_EQ(probe(-1), nullptr);
  EXPECT_EQ(probe(probeCount()), nullptr);

  EXPECT_EQ(textLayer(0), nullptr);
  EXPECT_EQ(textLayerCount(), 0);

  // The array is on the heap because resetEngine() deletes every listed image array.
  auto* array = new ImageArray;
  array->texture = 17;
  addImageArray(array);
  EXPECT_EQ(imageArrayTexture(0), 17u);
  EXPECT_EQ(imageArrayTexture(1), 0u);
  EXPECT_EQ(imageArrayTexture(-1), 0u);
}

TEST_F(EngineContext, CreateNodeCallsTheFactoryOfItsTypeId) {
  registerTestFactories();
  Node* node = createNode(2);
  auto* recorded = dynamic_cast<RecordingNode*>(node);
  ASSERT_NE(recorded, nullptr);
  EXPECT_EQ(recorded->typeId, 2);
  // createNode() does not put the node in the engine's list, so resetEngine() would not free it.
  delete node;
}

TEST_F(EngineContext, AnUnregisteredTypeIdStops) {
  // Two factories cover ids 0 and 1, which makes 2 the first id out of range. Each EXPECT_EXIT
  // runs its call in a child process, so the second check still runs after the first has exited.
  registerTestFactories(2);
  EXPECT_EXIT(createNode(2), testing::ExitedWithCode(1), "no node kind is registered for type id 2");
  EXPECT_EXIT(createNode(-1), testing::ExitedWithCode(1), "type id -1");
}

TEST(NodeBase, AFreshNodeHasAFreshClipAndIsEnabled) {
  RecordingNode node;
  EXPECT_TRUE(node.enabled);
  EXPECT_EQ(node.clip.blendMode, 0);
  EXPECT_EQ(node.clip.interpolation, 1);
  EXPECT_EQ(node.clip.start, 0.0f);
  EXPECT_EQ(node.clip.end, 1.0f);
  EXPECT_EQ(node.clip.tracks.count, 0u);
  EXPECT_EQ(node.clip.links.count, 0u);
}
