// png_cost.h — what a PNG picture will cost to decode, read from its chunk headers alone, and
// the bounds the player and its tools hold pictures to before decoding them.
#pragma once

#include <cstdarg>
#include <cstddef>
#include <cstdint>
#include <cstdio>

#include "platform/platform.h"

// One decoded picture (8-bit RGBA) may take at most this much: 64 MiB, 4096 × 4096 pixels or
// a 1280 × 720 title card eighteen times over.
constexpr uint64_t maxPictureBytes = 64ull << 20;
// All layers of one image array together, decoded: 1 GiB, 291 title cards of 1280 × 720.
constexpr uint64_t maxImageArrayBytes = 1ull << 30;

// The header facts of a PNG picture and what decoding it costs.
struct PngCost {
  uint32_t width = 0;
  uint32_t height = 0;
  uint64_t rgbaBytes = 0;      // the decoded picture as 8-bit RGBA
  uint64_t inflatedBytes = 0;  // the filtered scan lines its compressed data must inflate to
  uint64_t compressedBytes = 0;
};

namespace png_cost_detail {

inline uint32_t bigEndian(const uint8_t* at) {
  return static_cast<uint32_t>(at[0]) << 24 | static_cast<uint32_t>(at[1]) << 16 |
         static_cast<uint32_t>(at[2]) << 8 | at[3];
}

// Bytes of one filtered scan line of `width` pixels, its filter byte included; 0 for no pixels.
// "the picture does not decode (<detail>)" into why; printf-style.
__attribute__((format(platformPrintfFormat, 3, 4))) inline const char* undecodable(char* why, size_t whySize,
                                                                                   const char* format, ...) {
  char detail[160];
  va_list arguments;
  va_start(arguments, format);
  std::vsnprintf(detail, sizeof detail, format, arguments);
  va_end(arguments);
  std::snprintf(why, whySize, "the picture does not decode (%s)", detail);
  return why;
}

inline uint64_t scanLineBytes(uint64_t width, uint64_t bitsPerPixel) {
  return width == 0 ? 0 : 1 + (width * bitsPerPixel + 7) / 8;
}

}  // namespace png_cost_detail

// Reads the chunk headers of the `size` bytes at `bytes` (nothing is inflated) into `cost`.
// Returns null when the picture's stated cost is within the bounds above, or else what is
// wrong, written into `why`: "the picture does not decode (...)" for a picture that is not
// PNG, a chunk that runs past the end or a header that is missing or invalid, or the stated
// size beyond maxPictureBytes.
inline const char* checkPngCost(const uint8_t* bytes, size_t size, PngCost& cost, char* why, size_t whySize) {
  using namespace png_cost_detail;
  static const uint8_t signature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};
  cost = PngCost{};
  if (size < 8) return undecodable(why, whySize, "%zu bytes are too short for a PNG picture", size);
  for (int i = 0; i < 8; ++i)
    if (bytes[i] != signature[i]) return undecodable(why, whySize, "it is not a PNG picture");
  bool header = false, end = false;
  uint32_t bitsPerPixel = 0;
  bool interlaced = false;
  for (size_t at = 8; at < size && !end;) {
    if (size - at < 12)
      return undecodable(why, whySize, "the chunk at byte %zu is cut off after %zu bytes", at, size - at);
    uint64_t length = bigEndian(bytes + at);
    const uint8_t* type = bytes + at + 4;
    if (length > size - at - 12)
      return undecodable(why, whySize,
                         "the chunk at byte %zu states %llu bytes, past the picture's end at %zu bytes", at,
                         static_cast<unsigned long long>(length), size);
    const uint8_t* data = bytes + at + 8;
    bool isHeader = type[0] == 'I' && type[1] == 'H' && type[2] == 'D' && type[3] == 'R';
    if (!header && !isHeader) return undecodable(why, whySize, "the first chunk is not the header (IHDR)");
    if (isHeader) {
      if (header) return undecodable(why, whySize, "it has two headers (IHDR)");
      if (length != 13)
        return undecodable(why, whySize, "its header (IHDR) is %llu bytes, not 13",
                           static_cast<unsigned long long>(length));
      header = true;
      cost.width = bigEndian(data);
      cost.height = bigEndian(data + 4);
      uint32_t depth = data[8], colour = data[9];
      uint32_t channels = colour == 0   ? 1
                          : colour == 2 ? 3
                          : colour == 3 ? 1
                          : colour == 4 ? 2
                          : colour == 6 ? 4
                                        : 0;
      bool depthValid = depth == 1 || depth == 2 || depth == 4 || depth == 8 || depth == 16;
      if (channels == 0 || !depthValid)
        return undecodable(why, whySize,
                           "its header states colour type %u at %u bits, which PNG does not have", colour,
                           depth);
      if (cost.width == 0 || cost.height == 0)
        return undecodable(why, whySize, "its header states %ux%u pixels", cost.width, cost.height);
      bitsPerPixel = channels * depth;
      interlaced = data[12] != 0;
      cost.rgbaBytes = static_cast<uint64_t>(cost.width) * cost.height * 4;
      if (cost.rgbaBytes > maxPictureBytes) {
        std::snprintf(
            why, whySize,
            "the picture is %ux%u pixels: %llu bytes decoded, more than the %llu MiB one picture may take",
            cost.width, cost.height, static_cast<unsigned long long>(cost.rgbaBytes),
            static_cast<unsigned long long>(maxPictureBytes >> 20));
        return why;
      }
    }
    if (type[0] == 'I' && type[1] == 'D' && type[2] == 'A' && type[3] == 'T') cost.compressedBytes += length;
    end = type[0] == 'I' && type[1] == 'E' && type[2] == 'N' && type[3] == 'D';
    at += 12 + length;
  }
  if (!header) return undecodable(why, whySize, "it has no header (IHDR)");
  if (cost.compressedBytes == 0) return undecodable(why, whySize, "it has no picture data (IDAT)");
  if (!interlaced) {
    cost.inflatedBytes = cost.height * scanLineBytes(cost.width, bitsPerPixel);
  } else {
    // Adam7: seven reduced pictures, each with scan lines of its own.
    static const uint32_t x0[7] = {0, 4, 0, 2, 0, 1, 0}, y0[7] = {0, 0, 4, 0, 2, 0, 1};
    static const uint32_t dx[7] = {8, 8, 4, 4, 2, 2, 1}, dy[7] = {8, 8, 8, 4, 4, 2, 2};
    for (int p = 0; p < 7; ++p) {
      uint64_t w = cost.width > x0[p] ? (cost.width - x0[p] + dx[p] - 1) / dx[p] : 0;
      uint64_t h = cost.height > y0[p] ? (cost.height - y0[p] + dy[p] - 1) / dy[p] : 0;
      cost.inflatedBytes += h * scanLineBytes(w, bitsPerPixel);
    }
  }
  return nullptr;
}
