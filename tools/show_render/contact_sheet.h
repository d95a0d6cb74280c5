// contact_sheet.h — one picture of small labelled thumbnails, one per scene node.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

struct ContactSheet {
  int columns = 4;
  int thumbnailWidth = 320, thumbnailHeight = 180;
  int labelHeight = 24;  // the strip under each thumbnail that carries its label
  int width = 0, height = 0;
  std::vector<uint8_t> rgba;  // top row first
};

// A dark sheet with room for count thumbnails of the given size (16:9).
void startContactSheet(ContactSheet& sheet, int count, int thumbnailWidth);
// Scales the picture (RGBA8, top row first) into place slot, by area averaging, and writes the
// label under it.
void addThumbnail(ContactSheet& sheet, int slot, int width, int height, const std::vector<uint8_t>& rgba,
                  const std::string& label);
