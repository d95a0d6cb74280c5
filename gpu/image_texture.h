// image_texture.h — the title-card texture arrays decoded from the show description, and the
// two textures bound to image units 0 and 1.
#pragma once

#include "engine/engine.h"

// Reads one layer count and that many byte sizes from sizes, decodes that many PNG pictures
// from png into 8-bit RGBA and uploads them as the layers of a new GL_TEXTURE_2D_ARRAY, left
// bound on texture unit 0. A picture that does not decode, or whose size differs from the
// array's first picture, stops the player with a message naming the array and the layer.
void loadImageArray(ImageArray* array, uint32_t arrayIndex, StreamCursor& sizes, StreamCursor& png);

// Creates the engine's imageUnit0Texture and imageUnit1Texture; once only.
void createImageTextures();

void bindImageUnit0();  // imageUnit0Texture, level 0, read-write, GL_RGBA16F
void bindImageUnit1();  // imageUnit1Texture, level 0, read-write, GL_R32I
