// node_factories.cpp — one factory per node kind, in type-id order.
#include "nodes/node_factories.h"

#include <new>

#include "gpu/image_texture.h"
#include "nodes/compute_mesh_scene.h"
#include "nodes/end_node.h"
#include "nodes/ray_march_scene.h"

namespace {

// A refused allocation gives null, which the loader reports with the node it was for.
template <typename Kind>
Node* makeNode(int) {
  return new (std::nothrow) Kind;
}

}  // namespace

const NodeFactory builtinNodeFactories[builtinNodeFactoryCount] = {
    makeNode<EndNode>,
    makeNode<RayMarchScene>,
    makeNode<ComputeMeshScene>,
};

EngineStartup engineStartup(const ProjectStreams& streams) {
  EngineStartup startup;
  startup.factories = builtinNodeFactories;
  startup.factoryCount = builtinNodeFactoryCount;
  startup.loadImageArray = loadImageArray;
  startup.streams = streams;
  return startup;
}
