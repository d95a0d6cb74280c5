// contact_sheet.cpp — thumbnails by area averaging and labels from stb_easy_font's quads.
#include "tools/show_render/contact_sheet.h"

#include <algorithm>

#include <stb/stb_easy_font.h>

namespace {

// Lays out a grid of reduced pictures in one RGBA image, each with a label strip beneath it.
// startContactSheet has to come first: it fixes the column count and cell sizes that addThumbnail
// later uses to turn a slot number into a pixel position. Thumbnails and labels are both drawn
// through fillPixel, which drops pixels outside the sheet.
constexpr int gap = 4;  // dark pixels between thumbnails
constexpr int labelScale = 2;

void fillPixel(ContactSheet& sheet, int x, int y, uint8_t r, uint8_t g, uint8_t b) {
  if (x < 0 || y < 0 || x >= sheet.width || y >= sheet.height) return;
  uint8_t* p =
      &sheet.rgba[(static_cast<size_t>(y) * static_cast<size_t>(sheet.width) + static_cast<size_t>(x)) * 4];
  p[0] = r;
  p[1] = g;
  p[2] = b;
  p[3] = 255;
}

// The font's quads are axis-aligned bars: each fills the box of its corners.
void drawLabel(ContactSheet& sheet, int x, int y, const std::string& label) {
  std::vector<char> text(label.begin(), label.end());
  text.push_back('\0');
  static float vertices[4 * 4 * 2000];
  // Each vertex takes 16 bytes (x, y and z as floats, then four colour bytes), so one quad spans
  // 16 floats and the buffer holds 2000 quads; stb_easy_font stops adding quads once it is full.
  int quads = stb_easy_font_print(0, 0, text.data(), nullptr, vertices, sizeof vertices);
  for (int q = 0; q < quads; ++q) {
    const float* v = &vertices[q * 16];
    float left = std::min({v[0], v[4], v[8], v[12]}), right = std::max({v[0], v[4], v[8], v[12]});
    float top = std::min({v[1], v[5], v[9], v[13]}), bottom = std::max({v[1], v[5], v[9], v[13]});
    for (int py = static_cast<int>(top * labelScale); py < static_cast<int>(bottom * labelScale); ++py) {
      for (int px = static_cast<int>(left * labelScale); px < static_cast<int>(right * labelScale); ++px) {
        fillPixel(sheet, x + px, y + py, 230, 230, 230);
      }
    }
  }
}

}  // namespace

void startContactSheet(ContactSheet& sheet, int count, int thumbnailWidth) {
  sheet.thumbnailWidth = thumbnailWidth;
  sheet.thumbnailHeight = thumbnailWidth * 9 / 16;
  sheet.columns = std::max(1, std::min(count, 4));
  // Rounds up so that a partly filled last row gets its space: 10 thumbnails in 4 columns give (10
  // + 3) / 4 = 3 rows. A count of 0 still yields one cell.
  int rows = std::max(1, (count + sheet.columns - 1) / sheet.columns);
  sheet.width = gap + sheet.columns * (sheet.thumbnailWidth + gap);
  sheet.height = gap + rows * (sheet.thumbnailHeight + sheet.labelHeight + gap);
  sheet.rgba.assign(static_cast<size_t>(sheet.width) * static_cast<size_t>(sheet.height) * 4, 0);
  for (size_t i = 0; i < sheet.rgba.size(); i += 4) {
    sheet.rgba[i] = sheet.rgba[i + 1] = sheet.rgba[i + 2] = 24;
    sheet.rgba[i + 3] = 255;
  }
}

void addThumbnail(ContactSheet& sheet, int slot, int width, int height, const std::vector<uint8_t>& rgba,
                  const std::string& label) {
  int x0 = gap + (slot % sheet.columns) * (sheet.thumbnailWidth + gap);
  int y0 = gap + (slot / sheet.columns) * (sheet.thumbnailHeight + sheet.labelHeight + gap);
  for (int ty = 0; ty < sheet.thumbnailHeight; ++ty) {
    int sy0 = ty * height / sheet.thumbnailHeight;
    // The source rows averaged into this thumbnail row: from 1080 to 180 rows, ty = 1 covers rows
    // 6 to 11. The max keeps at least one row when the source is smaller than the thumbnail.
    int sy1 = std::max(sy0 + 1, (ty + 1) * height / sheet.thumbnailHeight);
    for (int tx = 0; tx < sheet.thumbnailWidth; ++tx) {
      int sx0 = tx * width / sheet.thumbnailWidth;
      int sx1 = std::max(sx0 + 1, (tx + 1) * width / sheet.thumbnailWidth);
      uint32_t sum[3] = {};
      uint32_t n = 0;
      for (int sy = sy0; sy < sy1 && sy < height; ++sy) {
        for (int sx = sx0; sx < sx1 && sx < width; ++sx) {
          const uint8_t* p =
              &rgba[(static_cast<size_t>(sy) * static_cast<size_t>(width) + static_cast<size_t>(sx)) * 4];
          sum[0] += p[0];
          sum[1] += p[1];
          sum[2] += p[2];
          n += 1;
        }
      }
      if (n == 0) continue;
      // Adding n / 2 rounds to the nearest value: a sum of 10 over 4 pixels gives 3, not 2.
      fillPixel(sheet, x0 + tx, y0 + ty, static_cast<uint8_t>((sum[0] + n / 2) / n),
                static_cast<uint8_t>((sum[1] + n / 2) / n), static_cast<uint8_t>((sum[2] + n / 2) / n));
    }
  }
  drawLabel(sheet, x0 + 4, y0 + sheet.thumbnailHeight + 5, label);
}
