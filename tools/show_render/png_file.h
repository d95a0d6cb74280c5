// png_file.h — pictures written as PNG files that appear whole or not at all.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

// Writes width x height RGBA8 pixels, top row first, to path.tmp and renames it to path, so a
// file under that name is always complete. False, with the reason, when it cannot be written
// (nothing is left behind then).
bool writePngFile(const std::string& path, int width, int height, const std::vector<uint8_t>& rgba,
                  std::string& error);
