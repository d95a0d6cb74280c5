// image_texture.cpp — decoding the title cards into texture arrays, and the image-unit textures.
#include "gpu/image_texture.h"

#include <climits>

#include "core/fatal.h"
#include "core/memory.h"
#include "shell/gl_functions.h"

// The decoder's blocks come from our heap; it handles a refused block itself, since a corrupt
// picture may ask for any size. Static, so no other library sees these symbols.
#define STBI_MALLOC(bytes) memTryAlloc(bytes)
#define STBI_REALLOC(pointer, bytes) memTryRealloc(pointer, bytes)
#define STBI_FREE(pointer) memFree(pointer)
#define STB_IMAGE_STATIC
#define STB_IMAGE_IMPLEMENTATION
#define STBI_ONLY_PNG
#define STBI_NO_STDIO
#include <stb/stb_image.h>

namespace {

uint32_t readSize(StreamCursor& sizes, uint32_t arrayIndex, const char* what) {
  uint32_t value = 0;
  if (!readStreamWord(sizes, value))
    fatalStop("image array %u: the image size table ends before its %s", arrayIndex, what);
  return value;
}

void setImageUnitParameters() {
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_R, GL_MIRRORED_REPEAT);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_MIRRORED_REPEAT);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_MIRRORED_REPEAT);
}

}  // namespace

void loadImageArray(ImageArray* array, uint32_t arrayIndex, StreamCursor& sizes, StreamCursor& png) {
  uint32_t layers = readSize(sizes, arrayIndex, "layer count");
  if (layers == 0 || layers > INT_MAX)
    fatalStop("image array %u: %u layers is no picture array", arrayIndex, layers);
  array->layerCount = static_cast<int32_t>(layers);

  DynArray<stbi_uc*> pixels;
  for (uint32_t layer = 0; layer < layers; ++layer) {
    uint32_t bytes = readSize(sizes, arrayIndex, "layer sizes");
    if (bytes > static_cast<uint64_t>(png.end - png.at) || bytes > INT_MAX)
      fatalStop("image array %u, layer %u: the picture of %u bytes runs past the end of the picture stream",
                arrayIndex, layer, bytes);
    int width = 0, height = 0, channels = 0;
    stbi_uc* decoded = stbi_load_from_memory(png.at, static_cast<int>(bytes), &width, &height, &channels, 4);
    if (!decoded)
      fatalStop("image array %u, layer %u: the picture does not decode (%s)", arrayIndex, layer,
                stbi_failure_reason());
    // Every layer is uploaded at one size, so a picture of another size would be read past its end.
    if (layer > 0 && (width != array->width || height != array->height))
      fatalStop("image array %u, layer %u: the picture is %dx%d, but the array's pictures are %dx%d",
                arrayIndex, layer, width, height, array->width, array->height);
    array->width = width;
    array->height = height;
    pixels.push(decoded);
    png.at += bytes;
  }

  gl.glActiveTexture(GL_TEXTURE0);
  glGenTextures(1, &array->texture);
  glBindTexture(GL_TEXTURE_2D_ARRAY, array->texture);
  gl.glTexStorage3D(GL_TEXTURE_2D_ARRAY, 1, GL_RGBA8, array->width, array->height, array->layerCount);
  for (uint32_t layer = 0; layer < layers; ++layer) {
    gl.glTexSubImage3D(GL_TEXTURE_2D_ARRAY, 0, 0, 0, static_cast<GLint>(layer), array->width, array->height,
                       1, GL_RGBA, GL_UNSIGNED_BYTE, pixels[layer]);
    stbi_image_free(pixels[layer]);
  }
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
  if (e.imageUnit0Texture != 0) return;
  glGenTextures(1, &e.imageUnit0Texture);
  glBindTexture(GL_TEXTURE_2D, e.imageUnit0Texture);
  setImageUnitParameters();
  glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA16F, 128, 128, 0, GL_RGBA, GL_FLOAT, nullptr);
  glGenTextures(1, &e.imageUnit1Texture);
  glBindTexture(GL_TEXTURE_2D, e.imageUnit1Texture);
  setImageUnitParameters();
  glTexImage2D(GL_TEXTURE_2D, 0, GL_R32I, 512, 256, 0, GL_RED_INTEGER, GL_INT, nullptr);
  glBindTexture(GL_TEXTURE_2D, 0);
}

void bindImageUnit0() {
  gl.glBindImageTexture(0, engine().imageUnit0Texture, 0, GL_FALSE, 0, GL_READ_WRITE, GL_RGBA16F);
}

void bindImageUnit1() {
  gl.glBindImageTexture(1, engine().imageUnit1Texture, 0, GL_FALSE, 0, GL_READ_WRITE, GL_R32I);
}
