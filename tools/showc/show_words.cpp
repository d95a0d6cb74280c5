// show_words.cpp — the words of the show text for node types, blend modes, interpolation kinds
// and link kinds.
#include "tools/showc/show_model.h"

#include <cstring>

// Gives the word for each known code, or null for a code that has none. The text writer prints the
// word and falls back to the number on null, while the text reader searches the same functions to
// turn a word into its code, so both directions stay in step.
const char* nodeTypeWord(uint16_t type) {
  switch (type) {
    case nodeTypeEnd:
      return "end";
    case nodeTypeRayMarch:
      return "raymarch";
    case nodeTypeComputeMesh:
      return "computemesh";
  }
  return nullptr;
}

const char* blendWord(uint16_t mode) {
  switch (mode) {
    case blendReplaceMode:
      return "replace";
    case blendAddMode:
      return "add";
    case blendMultiplyMode:
      return "multiply";
  }
  return nullptr;
}

const char* interpolationWord(uint16_t kind) {
  switch (kind) {
    case interpolationStepKind:
      return "step";
    case interpolationLinearKind:
      return "linear";
    case interpolationCatmullRomKind:
      return "catmullrom";
    case interpolationCosineKind:
      return "cosine";
    case interpolationHermiteKind:
      return "hermite";
  }
  return nullptr;
}

// Kinds 0 and 2 have no word, so they are written and read as plain numbers.
const char* linkKindWord(uint16_t kind) {
  switch (kind) {
    case 1:
      return "probe";
    case 3:
      return "program";
    case 4:
      return "particles";
    case 5:
      return "mesh";
  }
  return nullptr;
}

bool hasPngSignature(const std::vector<uint8_t>& bytes) {
  static const uint8_t signature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};
  // The size test comes first so that memcmp never reads past a short buffer. Only these 8 bytes
  // are examined, not the image behind them.
  return bytes.size() >= 8 && std::memcmp(bytes.data(), signature, 8) == 0;
}
