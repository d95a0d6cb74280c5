// png_file.cpp — PNG encoding with stb_image_write into memory, then one write and a rename.
#include "tools/show_render/png_file.h"

#define STB_IMAGE_WRITE_IMPLEMENTATION
#define STB_IMAGE_WRITE_STATIC
#include <stb/stb_image_write.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

namespace {

// Encodes the picture into memory first, through this callback that appends each piece the encoder
// hands over. Only then are the bytes written to path.tmp, which is renamed once fwrite and fclose
// have both succeeded. A failed encode or write thus leaves an earlier file at path untouched.
void appendBytes(void* context, void* data, int size) {
  auto* bytes = static_cast<std::vector<uint8_t>*>(context);
  auto* from = static_cast<const uint8_t*>(data);
  bytes->insert(bytes->end(), from, from + size);
}

}  // namespace

bool writePngFile(const std::string& path, int width, int height, const std::vector<uint8_t>& rgba,
                  std::string& error) {
  std::vector<uint8_t> encoded;
  if (!stbi_write_png_to_func(appendBytes, &encoded, width, height, 4, rgba.data(), width * 4)) {
    error = "cannot encode " + path + " as PNG";
    return false;
  }
  std::string temporary = path + ".tmp";
  std::FILE* file = std::fopen(temporary.c_str(), "wb");
  if (!file) {
    error = "cannot write " + path + ": " + std::strerror(errno);
    return false;
  }
  bool written = std::fwrite(encoded.data(), 1, encoded.size(), file) == encoded.size();
  // Saved at once because fclose can overwrite errno; fclose's own error counts only when fwrite
  // succeeded, so the first failure is reported.
  int writeErrno = errno;
  if (std::fclose(file) != 0 && written) {
    written = false;
    writeErrno = errno;
  }
  if (!written) {
    std::remove(temporary.c_str());
    error = "cannot write " + path + ": " + std::strerror(writeErrno);
    return false;
  }
  if (std::rename(temporary.c_str(), path.c_str()) != 0) {
    // The message is built before std::remove, which may change errno.
    error = "cannot write " + path + ": " + std::strerror(errno);
    std::remove(temporary.c_str());
    return false;
  }
  return true;
}
