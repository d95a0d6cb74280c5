// engine.h — the one global context of the show: timeline, parameter bank, node factories and
// the lists of resources built at start-up, with the records they hold.
#pragma once

#include <GL/gl.h>

#include <cstdint>

#include "core/dyn_array.h"
#include "engine/track.h"

class Node;
struct PassPipeline;      // the chain of passes, built by the first scene node's setup
struct EnvironmentProbe;  // built by the probe code at start-up
struct TextLayer;         // an entry of the built-in text-layer table

struct ParameterDesc {
  int componentCount = 0;    // 1 to 16 floats
  int firstSlot = 0;         // index of the first float in current and previous
  DynArray<float> defaults;  // one per component; the bank is reset to these every frame
};

struct ParameterBank {
  DynArray<float> current;              // this frame's values, parameters one after another
  DynArray<float> previous;             // last frame's values; the main loop copies current here each frame
  DynArray<ParameterDesc> descriptors;  // by parameter index

  // Places the parameter after the last one (its firstSlot is set here) and grows both value
  // lists by its component count, with zeros.
  void addParameter(const ParameterDesc& desc);
};

struct Link {
  int32_t kind = 0;
  int32_t value = 0;
};

// One timeline entry. A standalone clip starts as replace, linear, beats 0 to 1.
struct Clip {
  int blendMode = blendReplace;             // 0 replace, 1 add, 2 multiply; other values write nothing
  int interpolation = interpolationLinear;  // of all its tracks, 0 to 4
  float start = 0.0f;                       // beats; active from start on
  float end = 1.0f;                         // beats; inactive from end on
  DynArray<Track> tracks;
  DynArray<Link> links;  // a node's links, in the order they were added
};

// A title-card texture array: one layer per picture, all of one size.
struct ImageArray {
  int32_t layerCount = 0;
  GLuint texture = 0;  // GL_TEXTURE_2D_ARRAY
  int32_t width = 0;   // as the decoder reported the pictures
  int32_t height = 0;
};

// Takes the type id (and ignores it); returns a new node, or null when it cannot be made.
using NodeFactory = Node* (*)(int typeId);

// A read position in a byte stream and the stream's end; nothing at or past end is read.
struct StreamCursor {
  const uint8_t* at = nullptr;
  const uint8_t* end = nullptr;
};

// Reads the next 32-bit little-endian entry and advances past it; false, with the cursor
// unchanged, when fewer than four bytes remain.
bool readStreamWord(StreamCursor& cursor, uint32_t& value);

// Decodes array number arrayIndex: one layer count and that many byte sizes from sizes, that
// many pictures from png; advances both cursors past what it consumed.
using ImageArrayLoader = void (*)(ImageArray* array, uint32_t arrayIndex, StreamCursor& sizes,
                                  StreamCursor& png);

// The four little-endian streams of a show description, as byte blocks with their lengths.
struct ProjectStreams {
  const uint8_t* records = nullptr;  // 16-bit unsigned entries
  uint32_t recordBytes = 0;
  const uint8_t* imageSizes = nullptr;  // 32-bit unsigned entries
  uint32_t imageSizeBytes = 0;
  const uint8_t* values = nullptr;  // 32-bit floats
  uint32_t valueBytes = 0;
  const uint8_t* png = nullptr;  // the pictures' files, back to back
  uint32_t pngBytes = 0;
};

// What start-up needs from the libraries above the engine: the node kinds (the index in
// factories is the type id), the picture decoder, and the show to load.
struct EngineStartup {
  const NodeFactory* factories = nullptr;
  uint32_t factoryCount = 0;
  ImageArrayLoader loadImageArray = nullptr;
  ProjectStreams streams;
};

struct Engine {
  DynArray<Clip*> clips;  // the nodes' own clips (same order as nodes), then the standalone clips
  ParameterBank parameters;
  DynArray<Node*> nodes;                   // load order
  DynArray<NodeFactory> factories;         // by type id
  PassPipeline* scenePipeline = nullptr;   // shared by every scene node; made by the first setup
  PassPipeline* secondPipeline = nullptr;  // of the ray-march scenes; made by the first one's setup
  EnvironmentProbe* defaultProbe = nullptr;
  DynArray<EnvironmentProbe*> probes;         // one per entry of the probe table
  GLuint imageUnit0Texture = 0;               // 128x128 GL_RGBA16F on image unit 0
  GLuint imageUnit1Texture = 0;               // 512x256 GL_R32I on image unit 1
  DynArray<DynArray<int>*> uniformLocations;  // by program index: its active uniform locations
  GLuint textLayerTexture = 0;                // 2D array of the rendered text layers; 0 when there are none
  DynArray<const TextLayer*> textLayers;      // table order
  DynArray<ImageArray*> imageArrays;          // made by the loader
};

// Constructed on the first call, never destroyed.
Engine& engine();

// The node from the factory registered for typeId; an unregistered id stops the player.
Node* createNode(int typeId);

// The caller makes the probe; the list owns it from here on. Returns its index.
int addProbe(EnvironmentProbe* probe);
EnvironmentProbe* probe(int index);  // null when index is out of range
int probeCount();

int addTextLayer(const TextLayer* entry);  // returns its index
const TextLayer* textLayer(int index);     // null when index is out of range
int textLayerCount();

void addImageArray(ImageArray* array);
GLuint imageArrayTexture(int index);  // 0 (no texture) when index is out of range
int imageArrayCount();

// Registers the factories, loads the show description, then runs every node's setup in
// list order with one loading frame after each.
void startEngine(const EngineStartup& startup);

// For tools that follow an edited show in a running process: the show the engine holds is
// unloaded, the streams of startup are loaded and every node's setup runs, without loading
// frames. The factories of startup are not looked at; those of the start-up stay. Programs,
// pipelines, probes and text layers are kept, so nothing is compiled again.
void reloadEngine(const EngineStartup& startup);

// Frames the warm-up draws of each node: a GPU driver may compile or move a program again
// after its first few draws.
constexpr int warmUpFrames = 6;
// On a software renderer: Mesa's llvmpipe compiles everything a node needs in its first frame
// (its second to sixth frames cost what they do with a warm cache, and the show's first frame
// no more than its next), and there each of them costs tens of milliseconds even at 80 x 45.
// Even, as six is, so the passes' ping-pong histories end on the same side.
constexpr int softwareWarmUpFrames = 2;
static_assert(softwareWarmUpFrames % 2 == warmUpFrames % 2, "the histories must end on the same side");

// The last start-up step before the show: every node draws `frames` frames at time 0 (so that
// drivers compile and allocate everything on the way), node by node, with one loading frame
// after each node. The frames are thrown away, so they are drawn at width x height (each at
// most the render size); the render size is back before every loading frame.
void warmUpNodes(int width, int height, int frames = warmUpFrames);
