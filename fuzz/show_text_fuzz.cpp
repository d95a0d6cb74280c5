// show_text_fuzz.cpp — the show text reader and writer: any text that showc compiles comes
// back through showdump's reader and writer to the same streams.
#include <cstddef>
#include <cstdint>
#include <string>

#include "fuzz/show_round_trip.h"

#define STB_IMAGE_WRITE_IMPLEMENTATION
#define STB_IMAGE_WRITE_STATIC
#include <stb/stb_image_write.h>

namespace {

// The pictures a text may name: a.png and b.png of 4x3, c.png of 2x2, and d.png, which is
// not a picture at all.
const std::string& pictureFolder() {
  static std::string folder = [] {
    std::string path = makeScratchFolder("pictures");
    uint8_t pixels[4 * 3 * 4];
    for (size_t i = 0; i < sizeof pixels; ++i) pixels[i] = static_cast<uint8_t>(i * 7);
    stbi_write_png((path + "/a.png").c_str(), 4, 3, 4, pixels, 16);
    pixels[0] ^= 0xff;
    stbi_write_png((path + "/b.png").c_str(), 4, 3, 4, pixels, 16);
    stbi_write_png((path + "/c.png").c_str(), 2, 2, 4, pixels, 8);
    writeTextFile(path + "/d.png", "not a picture\n");
    return path;
  }();
  return folder;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string text(reinterpret_cast<const char*>(data), size);
  ShowStreams first;
  try {
    first = writeShowStreams(readShowText(text, "show.txt", pictureFolder()));
  } catch (const ShowError&) {
    return 0;  // refused with its line: a pass
  }
  ShowModel model;
  try {
    model = readShowStreams(first);
  } catch (const ShowError& e) {
    roundTripFailed("reading the compiled streams", e.what());
  }
  ShowStreams second = streamsThroughText(model);
  if (second.records != first.records || second.values != first.values ||
      second.imageSizes != first.imageSizes || second.png != first.png)
    roundTripFailed("comparing", "the streams differ after text -> streams -> text -> streams");
  return 0;
}
