// engine.cpp — the engine context, the parameter bank's layout, the resource lists and the
// engine start-up.
#include "engine/engine.h"

#include "core/fatal.h"
#include "engine/node.h"

Engine& engine() {
  // Never destroyed: nodes, probes and textures stay in use until the process ends.
  static Engine* instance = new Engine;
  return *instance;
}

void ParameterBank::addParameter(const ParameterDesc& desc) {
  ParameterDesc placed = desc;
  placed.firstSlot = static_cast<int>(current.count);
  descriptors.push(placed);
  for (int i = 0; i < desc.componentCount; ++i) {
    current.push(0.0f);
    previous.push(0.0f);
  }
}

Node* createNode(int typeId) {
  Engine& e = engine();
  if (typeId < 0 || static_cast<uint32_t>(typeId) >= e.factories.count)
    fatalStop("no node kind is registered for type id %d (%u kinds exist)", typeId, e.factories.count);
  return e.factories[static_cast<uint32_t>(typeId)](typeId);
}

int addProbe(EnvironmentProbe* probe) {
  DynArray<EnvironmentProbe*>& probes = engine().probes;
  probes.push(probe);
  return static_cast<int>(probes.count) - 1;
}

EnvironmentProbe* probe(int index) {
  const DynArray<EnvironmentProbe*>& probes = engine().probes;
  if (index < 0 || static_cast<uint32_t>(index) >= probes.count) return nullptr;
  return probes[static_cast<uint32_t>(index)];
}

int probeCount() { return static_cast<int>(engine().probes.count); }

int addTextLayer(const TextLayer* entry) {
  DynArray<const TextLayer*>& layers = engine().textLayers;
  layers.push(entry);
  return static_cast<int>(layers.count) - 1;
}

const TextLayer* textLayer(int index) {
  const DynArray<const TextLayer*>& layers = engine().textLayers;
  if (index < 0 || static_cast<uint32_t>(index) >= layers.count) return nullptr;
  return layers[static_cast<uint32_t>(index)];
}

int textLayerCount() { return static_cast<int>(engine().textLayers.count); }

bool readStreamWord(StreamCursor& cursor, uint32_t& value) {
  if (cursor.end - cursor.at < 4) return false;
  value = static_cast<uint32_t>(cursor.at[0]) | static_cast<uint32_t>(cursor.at[1]) << 8 |
          static_cast<uint32_t>(cursor.at[2]) << 16 | static_cast<uint32_t>(cursor.at[3]) << 24;
  cursor.at += 4;
  return true;
}

void addImageArray(ImageArray* array) { engine().imageArrays.push(array); }

GLuint imageArrayTexture(int index) {
  // The index comes from an animated slot, so the show description can name any array;
  // an unknown one binds no texture rather than reading past the list.
  const DynArray<ImageArray*>& arrays = engine().imageArrays;
  if (index < 0 || static_cast<uint32_t>(index) >= arrays.count) return 0;
  return arrays[static_cast<uint32_t>(index)]->texture;
}

int imageArrayCount() { return static_cast<int>(engine().imageArrays.count); }
