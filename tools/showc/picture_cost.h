// picture_cost.h — the tools' check of an image array's pictures against the bounds the
// player decodes them within (core/png_cost.h), before a stream or text carries them.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "core/png_cost.h"

// The largest picture file read: twice what its pixels may take decoded, far more than the
// chunk and filter bytes that stored data adds.
constexpr uint64_t maxPictureFileBytes = 2 * maxPictureBytes;

// What is wrong with the layers of one image array, or "" when the player would decode them:
// a layer that is not a PNG picture within maxPictureBytes, layers of different sizes, or
// layers that together take more than maxImageArrayBytes. `layerName(l)` names layer l in
// the message.
std::string imageArrayCostFault(const std::vector<std::vector<uint8_t>>& layers,
                                std::string (*layerName)(const void* context, size_t layer),
                                const void* context);
