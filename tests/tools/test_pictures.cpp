// test_pictures.cpp — PNG files decoded with stb_image for the tests.
#include "tests/tools/test_pictures.h"

#define STB_IMAGE_IMPLEMENTATION
#define STB_IMAGE_STATIC
#include <stb/stb_image.h>

// Decodes to four channels whatever the file holds, copies the pixels so that stb's buffer can be
// freed at once, and returns an empty 0 x 0 picture on failure.
Picture loadPicture(const std::string& path) {
  Picture picture;
  int channels = 0;
  stbi_uc* pixels = stbi_load(path.c_str(), &picture.width, &picture.height, &channels, 4);
  if (!pixels) return Picture{};
  picture.rgba.assign(pixels, pixels + static_cast<size_t>(picture.width) * picture.height * 4);
  stbi_image_free(pixels);
  return picture;
}
