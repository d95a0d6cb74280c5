// node_factories_test.cpp — the built-in node kinds by type id, and what their setup reads.
#include "nodes/node_factories.h"

#include <gtest/gtest.h>

#include "engine/engine.h"
#include "nodes/compute_mesh_scene.h"
#include "nodes/end_node.h"
#include "nodes/ray_march_scene.h"
#include "nodes/skinned_mesh.h"
#include "shell/show_globals.h"
#include "tests/support/gl_test_context.h"

namespace {

// A scene node's setup wants a parameter bank that holds every slot a scene frame uses.
void addEverySceneSlot() {
  ParameterDesc slots;
  slots.componentCount = 400;
  for (int i = 0; i < slots.componentCount; ++i) slots.defaults.push(0.0f);
  engine().parameters.addParameter(slots);
}

}  // namespace

TEST(NodeFactories, TypeIdsAreTheRegistrationOrder) {
  Node* nodes[builtinNodeFactoryCount];
  for (uint32_t i = 0; i < builtinNodeFactoryCount; ++i)
    nodes[i] = builtinNodeFactories[i](static_cast<int>(i));
  EXPECT_NE(dynamic_cast<EndNode*>(nodes[0]), nullptr);
  EXPECT_NE(dynamic_cast<RayMarchScene*>(nodes[1]), nullptr);
  EXPECT_NE(dynamic_cast<ComputeMeshScene*>(nodes[2]), nullptr);
  for (Node* node : nodes) {
    EXPECT_TRUE(node->enabled);
    EXPECT_EQ(node->clip.end, 1.0f);
    delete node;
  }
}

TEST(NodeFactories, TheStartUpTableCarriesTheKindsTheDecoderAndTheStreams) {
  uint8_t record[2] = {};
  ProjectStreams streams;
  streams.records = record;
  streams.recordBytes = 2;
  EngineStartup startup = engineStartup(streams);
  EXPECT_EQ(startup.factories, builtinNodeFactories);
  EXPECT_EQ(startup.factoryCount, 3u);
  EXPECT_NE(startup.loadImageArray, nullptr);
  EXPECT_EQ(startup.streams.records, record);
  EXPECT_EQ(startup.streams.recordBytes, 2u);
}

TEST(RayMarchScene, SetupTakesTheProgramFromTheFirstProgramLink) {
  // The first setup builds the shared scene pipeline, which needs a context; small targets do.
  createTestGlContext();
  renderWidth = 32;
  renderHeight = 18;
  addEverySceneSlot();
  struct Case {
    std::vector<std::pair<int, int>> links;
    int32_t program;
  } cases[] = {
      {{{4, 0}, {1, 0}, {3, 38}}, 38},
      {{{3, 12}, {3, 38}}, 12},
      {{{4, 0}, {1, 1}}, -1},
      {{}, -1},
  };
  for (const Case& c : cases) {
    RayMarchScene node;
    EXPECT_EQ(node.program, -1);
    for (auto [kind, value] : c.links) node.addLink(kind, value);
    node.setup();
    EXPECT_EQ(node.program, c.program);
  }
  renderWidth = 1280;
  renderHeight = 720;
}

TEST(RayMarchScene, SetupTakesTheSkinnedMeshFromTheMeshLinkAndRefusesAnyOther) {
  createTestGlContext();
  renderWidth = 32;
  renderHeight = 18;
  addEverySceneSlot();
  RayMarchScene plain;
  plain.addLink(linkProgram, 37);
  plain.setup();
  EXPECT_EQ(plain.mesh, nullptr);
  RayMarchScene stage;
  stage.addLink(linkProgram, 37);
  stage.addLink(linkSkinnedMesh, generatedSkinnedMesh);
  stage.setup();
  EXPECT_EQ(stage.mesh, &sharedSkinnedMesh());
  EXPECT_GT(stage.mesh->indexCount, 0);
  // Refused before any GL work, so the forked child needs no context of its own.
  RayMarchScene unknown;
  unknown.addLink(linkSkinnedMesh, 3);
  EXPECT_EXIT(unknown.setup(), testing::ExitedWithCode(1), "links skinned mesh 3; the only mesh is 0");
  renderWidth = 1280;
  renderHeight = 720;
}
