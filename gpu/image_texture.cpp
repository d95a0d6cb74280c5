// image_texture.cpp — the decoded title cards uploaded into texture arrays, and the image-unit textures.
#include "gpu/image_texture.h"

#include "core/fatal.h"
#include "gpu/image_decode.h"
#include "shell/gl_functions.h"

namespace {

// Applies to the texture bound to GL_TEXTURE_2D. Nearest filtering needs no mip levels, and an
// integer texture such as the GL_R32I one is incomplete with any linear filter.
void setImageUnitParameters() {
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_R, GL_MIRRORED_REPEAT);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_MIRRORED_REPEAT);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_MIRRORED_REPEAT);
}

}  // namespace

void loadImageArray(ImageArray* array, uint32_t arrayIndex, StreamCursor& sizes, StreamCursor& png) {
  GLint maxLayers = 0, maxSide = 0;
  // Needs a current GL context. A query that fails leaves its 0, which decodeImageArray takes as
  // no bound.
  glGetIntegerv(GL_MAX_ARRAY_TEXTURE_LAYERS, &maxLayers);
  glGetIntegerv(GL_MAX_TEXTURE_SIZE, &maxSide);
  DecodedImageArray decoded;
  // Decoding comes before any texture is made, so a refused picture leaves no half-filled texture
  // behind.
  decodeImageArray(
      decoded, arrayIndex, sizes, png,
      {.maxLayers = static_cast<uint32_t>(maxLayers), .maxSide = static_cast<uint32_t>(maxSide)});
  array->layerCount = static_cast<int32_t>(decoded.layers.count);
  array->width = decoded.width;
  array->height = decoded.height;
  const uint32_t layers = decoded.layers.count;

  gl.glActiveTexture(GL_TEXTURE0);
  glGenTextures(1, &array->texture);
  glBindTexture(GL_TEXTURE_2D_ARRAY, array->texture);
  // Errors from before are not this array's (a lost context would answer for ever).
  for (int i = 0; i < 16 && glGetError() != GL_NO_ERROR; ++i) {
  }
  // This storage is immutable: its size and format cannot be changed later, only its contents.
  gl.glTexStorage3D(GL_TEXTURE_2D_ARRAY, 1, GL_RGBA8, array->width, array->height, array->layerCount);
  // A texture the driver could not make samples as black in every frame; stop instead.
  if (GLenum error = glGetError(); error != GL_NO_ERROR) {
    freeDecodedImageArray(decoded);
    fatalStop("image array %u: the GL refused a texture of %d layers of %dx%d (GL error 0x%04x%s)",
              arrayIndex, array->layerCount, array->width, array->height, error,
              error == GL_OUT_OF_MEMORY ? ", out of memory" : "");
  }
  for (uint32_t layer = 0; layer < layers; ++layer) {
    // RGBA rows are a multiple of 4 bytes at any width, 12 bytes for 3 pixels, so they fit GL's
    // default unpack alignment of 4.
    gl.glTexSubImage3D(GL_TEXTURE_2D_ARRAY, 0, 0, 0, static_cast<GLint>(layer), array->width, array->height,
                       1, GL_RGBA, GL_UNSIGNED_BYTE, decoded.layers[layer]);
  }
  // With no pixel unpack buffer bound, glTexSubImage3D has read the client memory by the time it
  // returns, so the pixels can go now.
  freeDecodedImageArray(decoded);
  // One level only: the trilinear filter has no coarser level to blend, and the mipmap call
  // has none to fill.
  glTexParameteri(GL_TEXTURE_2D_ARRAY, GL_TEXTURE_MIN_FILTER, GL_LINEAR_MIPMAP_LINEAR);
  glTexParameteri(GL_TEXTURE_2D_ARRAY, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
  glTexParameteri(GL_TEXTURE_2D_ARRAY, GL_TEXTURE_WRAP_S, GL_REPEAT);
  glTexParameteri(GL_TEXTURE_2D_ARRAY, GL_TEXTURE_WRAP_T, GL_REPEAT);
  gl.glGenerateMipmap(GL_TEXTURE_2D_ARRAY);
}

void createImageTextures() {
  Engine& e = engine();
  // Both textures are made together, so the first name stands for the pair.
  if (e.imageUnit0Texture != 0) return;
  gl.glActiveTexture(GL_TEXTURE0);
  glGenTextures(1, &e.imageUnit0Texture);
  glBindTexture(GL_TEXTURE_2D, e.imageUnit0Texture);
  setImageUnitParameters();
  // No data is supplied, so the texels are undefined until something writes them.
  glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA16F, 128, 128, 0, GL_RGBA, GL_FLOAT, nullptr);
  glGenTextures(1, &e.imageUnit1Texture);
  glBindTexture(GL_TEXTURE_2D, e.imageUnit1Texture);
  setImageUnitParameters();
  // An integer internal format requires an _INTEGER pixel format, even with a null pointer; plain
  // GL_RED would be a GL error.
  glTexImage2D(GL_TEXTURE_2D, 0, GL_R32I, 512, 256, 0, GL_RED_INTEGER, GL_INT, nullptr);
  glBindTexture(GL_TEXTURE_2D, 0);
}

void bindImageUnit0() {
  // Image units are numbered apart from texture units, so this leaves texture unit 0 alone.
  // createImageTextures must have run: binding name 0 would detach whatever the image unit holds.
  gl.glBindImageTexture(0, engine().imageUnit0Texture, 0, GL_FALSE, 0, GL_READ_WRITE, GL_RGBA16F);
}

void bindImageUnit1() {
  // The format given here matches the GL_R32I storage, as integer image access in a shader needs.
  gl.glBindImageTexture(1, engine().imageUnit1Texture, 0, GL_FALSE, 0, GL_READ_WRITE, GL_R32I);
}
