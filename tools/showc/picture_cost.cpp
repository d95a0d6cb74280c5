// picture_cost.cpp — an image array's pictures against the player's decoding bounds.
#include "tools/showc/picture_cost.h"

#include "core/png_cost.h"

// Measures each layer's PNG in turn and returns the first fault found, as a message ready to show.
// Layer 0 sets the size that the later layers must match, while a running total of decoded bytes
// is held against the array's limit. The caller's context is handed back untouched to layerName,
// and an empty list of layers passes.
std::string imageArrayCostFault(const std::vector<std::vector<uint8_t>>& layers,
                                std::string (*layerName)(const void* context, size_t layer),
                                const void* context) {
  uint64_t total = 0;
  PngCost first;
  for (size_t l = 0; l < layers.size(); ++l) {
    PngCost cost;
    char why[256];
    if (checkPngCost(layers[l].data(), layers[l].size(), cost, why, sizeof why))
      return layerName(context, l) + ": " + why;
    if (l == 0) first = cost;
    if (cost.width != first.width || cost.height != first.height)
      return layerName(context, l) + " is " + std::to_string(cost.width) + "x" + std::to_string(cost.height) +
             ", but the array's first picture is " + std::to_string(first.width) + "x" +
             std::to_string(first.height) + "; the layers of an array are of one size";
    total += cost.rgbaBytes;
    // A total exactly at the limit passes. The loop may stop before the last layer, so the message
    // multiplies one layer's bytes by the full layer count instead of quoting the partial total.
    if (total > maxImageArrayBytes)
      return "the " + std::to_string(layers.size()) + " layers of " + std::to_string(cost.width) + "x" +
             std::to_string(cost.height) + " take " + std::to_string(cost.rgbaBytes * layers.size()) +
             " bytes decoded, more than the " + std::to_string(maxImageArrayBytes >> 20) +
             " MiB one image array may take";
  }
  return "";
}
