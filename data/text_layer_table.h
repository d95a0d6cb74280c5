// text_layer_table.h — the built-in table of text layers: up to twelve lines of text each,
// rendered once at start-up into a layer of the text-layer texture array.
#pragma once

#include <cstdint>

constexpr int textLayerLineCount = 12;

struct TextLayer {
  // Line 0 is the top line; an empty string leaves its line blank.
  const char* lines[textLayerLineCount];
  uint32_t distanceField;  // low byte non-zero: signed distance to the glyph edges in alpha
};

struct TextLayerTable {
  uint32_t count;
  const TextLayer* entries;
};

extern const TextLayerTable textLayerTable;
