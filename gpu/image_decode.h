// image_decode.h — the title-card pictures of one image array decoded on the host, before
// any GL call.
#pragma once

#include <cstdint>

#include "core/dyn_array.h"
#include "engine/engine.h"

// The layers of one image array as 8-bit RGBA, all of one size.
struct DecodedImageArray {
  int32_t width = 0;
  int32_t height = 0;
  DynArray<uint8_t*> layers;  // width × height × 4 bytes each; freeDecodedImageArray releases them
};

// What the texture an array goes into can hold; zero means no bound of that kind.
struct ImageArrayLimits {
  uint32_t maxLayers = 0;  // the GL's GL_MAX_ARRAY_TEXTURE_LAYERS
  uint32_t maxSide = 0;    // the GL's GL_MAX_TEXTURE_SIZE, for width and height
};

// Reads one layer count and that many byte sizes from sizes and decodes that many PNG
// pictures from png, advancing both cursors. Before any picture is decoded, every layer's
// header is read and its cost checked: the pictures' stated sizes against maxPictureBytes
// (core/png_cost.h), their sum against maxImageArrayBytes and the layer count and sides
// against `limits`; each picture's data is inflated into a buffer of the size its header
// states before it is decoded. A count or size that runs past its stream, a picture that
// does not decode, costs more than its bound, or whose size differs from the first stops the
// player with a message naming the array and the layer; the layers decoded by then are
// already in `decoded`.
void decodeImageArray(DecodedImageArray& decoded, uint32_t arrayIndex, StreamCursor& sizes, StreamCursor& png,
                      ImageArrayLimits limits = {});

void freeDecodedImageArray(DecodedImageArray& decoded);
