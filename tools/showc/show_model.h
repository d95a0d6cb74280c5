// show_model.h — the show description as the tools hold it between its text form and its
// four streams: parameters, node and standalone clips, tracks, keys, links and image arrays.
#pragma once

#include <cstdint>
#include <stdexcept>
#include <string>
#include <vector>

// A refusal of the tools, already worded for the author: "show.txt:12: ..." or naming the
// stream, field and entry.
struct ShowError : std::runtime_error {
  using std::runtime_error::runtime_error;
};

enum : uint16_t { nodeTypeEnd = 0, nodeTypeRayMarch = 1, nodeTypeComputeMesh = 2, nodeTypeCount = 3 };
enum : uint16_t { blendReplaceMode = 0, blendAddMode = 1, blendMultiplyMode = 2 };
enum : uint16_t {
  interpolationStepKind = 0,
  interpolationLinearKind = 1,
  interpolationCatmullRomKind = 2,
  interpolationCosineKind = 3,
  interpolationHermiteKind = 4
};

constexpr uint32_t maxParameterComponents = 16;

struct ShowKey {
  float time = 0.0f;          // clip-local beats
  uint16_t flags = 0;         // Hermite smoothing flags; only stored for Hermite clips
  std::vector<float> values;  // one per component of the track's parameter
  int line = 0;               // source line, 0 when the key came from streams
};

struct ShowTrack {
  uint32_t parameter = 0;
  std::vector<ShowKey> keys;
  int line = 0;
};

struct ShowLink {
  uint16_t kind = 0;
  uint16_t value = 0;
};

struct ShowClip {
  uint16_t nodeType = 0;  // nodes only
  uint16_t blendMode = blendReplaceMode;
  uint16_t interpolation = interpolationLinearKind;
  float start = 0.0f;
  float end = 1.0f;
  std::vector<ShowTrack> tracks;
  std::vector<ShowLink> links;  // nodes only
  int line = 0;
};

struct ShowParameter {
  std::string name;  // optional, for the reader of the text; streams carry none
  std::vector<float> defaults;
  int line = 0;
};

struct ShowImageArray {
  std::vector<std::string> files;            // as written in the text, one per layer
  std::vector<std::vector<uint8_t>> layers;  // the PNG files' bytes
  int line = 0;
};

struct ShowModel {
  std::string sourceName;  // for messages
  std::vector<ShowParameter> parameters;
  uint32_t nodeCount = 0;       // clips 0 .. nodeCount - 1 are the nodes' own clips
  std::vector<ShowClip> clips;  // nodes first, then the standalone clips
  std::vector<ShowImageArray> imageArrays;
};

// The four little-endian streams of a show description.
struct ShowStreams {
  std::vector<uint8_t> records;     // 16-bit entries
  std::vector<uint8_t> values;      // 32-bit floats
  std::vector<uint8_t> imageSizes;  // 32-bit entries
  std::vector<uint8_t> png;
};

// True when the bytes start with the PNG signature: what showc takes for a picture file.
bool hasPngSignature(const std::vector<uint8_t>& bytes);

// Words the text uses for the numeric codes; codes without a word are written as numbers.
const char* nodeTypeWord(uint16_t type);
const char* blendWord(uint16_t mode);
const char* interpolationWord(uint16_t kind);
const char* linkKindWord(uint16_t kind);
