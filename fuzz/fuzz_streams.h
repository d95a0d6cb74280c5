// fuzz_streams.h — the four show-data streams carried in one fuzz input.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

// An input is three little-endian 32-bit lengths (records, values, image sizes), then those
// streams back to back, then the PNG stream to the end. A length past the end takes the rest.
struct FuzzStreams {
  std::vector<uint8_t> records, values, imageSizes, png;
};

inline FuzzStreams splitFuzzStreams(const uint8_t* data, size_t size) {
  FuzzStreams s;
  size_t at = 0;
  uint32_t lengths[3] = {};
  for (uint32_t& length : lengths) {
    for (int i = 0; i < 4 && at < size; ++i, ++at) length |= static_cast<uint32_t>(data[at]) << (8 * i);
  }
  std::vector<uint8_t>* parts[3] = {&s.records, &s.values, &s.imageSizes};
  for (int p = 0; p < 3; ++p) {
    size_t take = lengths[p] < size - at ? lengths[p] : size - at;
    parts[p]->assign(data + at, data + at + take);
    at += take;
  }
  s.png.assign(data + at, data + size);
  return s;
}
