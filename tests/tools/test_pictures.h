// test_pictures.h — PNG pictures read back into RGBA8 for the tests that look at what a tool
// wrote.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

struct Picture {
  int width = 0, height = 0;  // 0 when the file could not be read
  std::vector<uint8_t> rgba;  // top row first
  const uint8_t* at(int x, int y) const { return &rgba[(static_cast<size_t>(y) * width + x) * 4]; }
};

Picture loadPicture(const std::string& path);
