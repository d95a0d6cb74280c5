// main.cpp — title_cards: renders each card text into a 1280x720 RGBA PNG with an outline font
// found through fontconfig; transparent wherever there is no text.
#include <fontconfig/fontconfig.h>
#include <ft2build.h>
#include FT_FREETYPE_H

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <stdexcept>
#include <string>
#include <vector>

#include "tools/title_cards/card_text.h"

#include <zlib.h>

#include <cstdlib>

namespace {

// stb's own deflate makes files several times larger than zlib's best level; the cards are
// embedded in the player, so their size is worth the stronger compressor.
unsigned char* deflateWithZlib(unsigned char* data, int length, int* outLength, int) {
  // compressBound gives the worst-case size, so the output always fits; compress2 then replaces
  // size with the length really written.
  uLongf size = compressBound(static_cast<uLong>(length));
  auto* out = static_cast<unsigned char*>(std::malloc(size));
  if (!out || compress2(out, &size, data, static_cast<uLong>(length), Z_BEST_COMPRESSION) != Z_OK) {
    std::free(out);
    return nullptr;
  }
  *outLength = static_cast<int>(size);
  // The buffer comes from malloc because stb releases it with its STBIW_FREE, which is free() by
  // default.
  return out;
}

}  // namespace

#define STB_IMAGE_WRITE_STATIC
#define STB_IMAGE_WRITE_IMPLEMENTATION
// Must be defined before the include below, where the implementation is compiled with it.
#define STBIW_ZLIB_COMPRESS deflateWithZlib
#include <stb/stb_image_write.h>

namespace {

constexpr int cardWidth = 1280;
constexpr int cardHeight = 720;

// fontconfig returns the closest match, so another family can come back where Liberation Sans is
// not installed. The two substitution calls fill in the configuration's rules and defaults, which
// FcFontMatch needs beforehand.
std::string findFont(bool bold) {
  FcPattern* pattern =
      FcNameParse(reinterpret_cast<const FcChar8*>(bold ? "Liberation Sans:bold" : "Liberation Sans"));
  FcConfigSubstitute(nullptr, pattern, FcMatchPattern);
  FcDefaultSubstitute(pattern);
  FcResult result;
  FcPattern* match = FcFontMatch(nullptr, pattern, &result);
  FcPatternDestroy(pattern);
  FcChar8* file = nullptr;
  std::string path;
  // The string returned in file belongs to match, so it is copied into path before match is
  // destroyed.
  if (match && FcPatternGetString(match, FC_FILE, 0, &file) == FcResultMatch)
    path = reinterpret_cast<char*>(file);
  if (match) FcPatternDestroy(match);
  if (path.empty()) throw std::runtime_error("fontconfig found no font for the title cards");
  return path;
}

// Decodes one code point; invalid bytes come out as U+FFFD so a bad card still renders.
uint32_t nextCodePoint(const std::string& s, size_t& i) {
  unsigned char c = static_cast<unsigned char>(s[i++]);
  int extra = c >= 0xf0 ? 3 : c >= 0xe0 ? 2 : c >= 0xc0 ? 1 : 0;
  // Keeps the payload bits of the lead byte. For E2 82 AC, extra is 2 and the mask 0x0f, which
  // leaves 0x2; the two following bytes make it 0x82 and then 0x20AC, the euro sign.
  uint32_t cp = extra == 0 ? c : c & (0x3f >> extra);
  if (c >= 0x80 && extra == 0) return 0xfffd;
  for (int k = 0; k < extra; ++k) {
    // The offending byte is not consumed, so it starts the next code point. The lead byte always
    // is, so callers' loops make progress even on broken text.
    if (i >= s.size() || (static_cast<unsigned char>(s[i]) & 0xc0) != 0x80) return 0xfffd;
    cp = (cp << 6) | (static_cast<unsigned char>(s[i++]) & 0x3f);
  }
  return cp;
}

struct Fonts {
  FT_Library library = nullptr;
  FT_Face regular = nullptr;
  FT_Face bold = nullptr;
};

FT_Face openFace(FT_Library library, const std::string& path) {
  FT_Face face = nullptr;
  if (FT_New_Face(library, path.c_str(), 0, &face) != 0)
    throw std::runtime_error("FreeType cannot open " + path);
  return face;
}

// Pen advance of the line in pixels, with kerning.
float lineWidth(FT_Face face, const std::string& text) {
  float width = 0.0f;
  FT_UInt previous = 0;
  for (size_t i = 0; i < text.size();) {
    FT_UInt glyph = FT_Get_Char_Index(face, nextCodePoint(text, i));
    // Index 0 is the missing glyph, and also marks the start of the line; neither has a kerning
    // pair.
    if (previous && glyph && FT_HAS_KERNING(face)) {
      FT_Vector kern;
      FT_Get_Kerning(face, previous, glyph, FT_KERNING_DEFAULT, &kern);
      width += static_cast<float>(kern.x) / 64.0f;
    }
    if (FT_Load_Glyph(face, glyph, FT_LOAD_DEFAULT) == 0)
      width += static_cast<float>(face->glyph->advance.x) / 64.0f;
    previous = glyph;
  }
  return width;
}

void drawLine(std::vector<uint8_t>& rgba, FT_Face face, const CardLine& line, float baseline) {
  // Centres the line: one 300 pixels wide starts at (1280 - 300) / 2 = 490.
  float pen = std::round((cardWidth - lineWidth(face, line.text)) * 0.5f);
  FT_UInt previous = 0;
  for (size_t i = 0; i < line.text.size();) {
    FT_UInt glyph = FT_Get_Char_Index(face, nextCodePoint(line.text, i));
    if (previous && glyph && FT_HAS_KERNING(face)) {
      FT_Vector kern;
      FT_Get_Kerning(face, previous, glyph, FT_KERNING_DEFAULT, &kern);
      pen += static_cast<float>(kern.x) / 64.0f;
    }
    previous = glyph;
    if (FT_Load_Glyph(face, glyph, FT_LOAD_RENDER) != 0) continue;
    FT_GlyphSlot slot = face->glyph;
    const FT_Bitmap& bitmap = slot->bitmap;
    int left = static_cast<int>(std::lround(pen)) + slot->bitmap_left;
    // bitmap_top counts upwards from the baseline while picture rows count downwards, so it is
    // subtracted.
    int top = static_cast<int>(std::lround(baseline)) - slot->bitmap_top;
    for (unsigned row = 0; row < bitmap.rows; ++row)
      for (unsigned column = 0; column < bitmap.width; ++column) {
        int x = left + static_cast<int>(column), y = top + static_cast<int>(row);
        // Text too wide or too tall for the card is clipped here, which also keeps the index below
        // inside rgba.
        if (x < 0 || y < 0 || x >= cardWidth || y >= cardHeight) continue;
        // Rows are pitch bytes apart, which can be more than the bitmap's width.
        uint8_t coverage = bitmap.buffer[row * static_cast<unsigned>(bitmap.pitch) + column];
        if (coverage == 0) continue;
        uint8_t* p = &rgba[(static_cast<size_t>(y) * cardWidth + static_cast<size_t>(x)) * 4];
        // Where neighbouring glyphs overlap, the stronger coverage wins, so a faint edge cannot
        // thin a stroke already drawn.
        if (coverage <= p[3]) continue;
        // The colour is stored at full strength and coverage goes into alpha alone, since PNG
        // alpha is not premultiplied.
        for (int c = 0; c < 3; ++c) p[c] = static_cast<uint8_t>(std::lround(line.colour[c] * 255.0f));
        p[3] = coverage;
      }
    pen += static_cast<float>(slot->advance.x) / 64.0f;
  }
}

std::vector<uint8_t> renderCard(const Fonts& fonts, const Card& card) {
  std::vector<uint8_t> rgba(static_cast<size_t>(cardWidth) * cardHeight * 4, 0);
  float height = 0.0f;
  // Each line is 1.25 times its size high, plus its gap; a gap after the last line counts too and
  // shifts the block up.
  for (const CardLine& line : card.lines) height += line.size * 1.25f + line.gapAfter;
  float y = card.place * cardHeight - height * 0.5f;
  for (const CardLine& line : card.lines) {
    FT_Face face = line.bold ? fonts.bold : fonts.regular;
    FT_Set_Pixel_Sizes(face, 0, static_cast<FT_UInt>(std::lround(line.size)));
    // The baseline lies 80% down the line's height. A single 48-pixel line at place 0.5 is 60
    // high, starts at y = 330 and has its baseline at 378.
    float baseline = y + line.size * 1.25f * 0.8f;
    if (!line.text.empty()) drawLine(rgba, face, line, baseline);
    y += line.size * 1.25f + line.gapAfter;
  }
  return rgba;
}

std::string readFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) throw std::runtime_error("cannot read " + path);
  return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// Drops the directory and the last extension only: "cards/a.b.txt" gives "a.b". Cards of the same
// name from different directories therefore write to the same PNG.
std::string stem(const std::string& path) {
  size_t slash = path.rfind('/');
  std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
  size_t dot = name.rfind('.');
  return dot == std::string::npos ? name : name.substr(0, dot);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 3) {
    std::fprintf(stderr,
                 "usage: title_cards OUT_DIR CARD.txt...\n  writes OUT_DIR/CARD.png for each card text\n");
    return 2;
  }
  Fonts fonts;
  try {
    if (!FcInit()) throw std::runtime_error("fontconfig cannot start");
    if (FT_Init_FreeType(&fonts.library) != 0) throw std::runtime_error("FreeType cannot start");
    fonts.regular = openFace(fonts.library, findFont(false));
    fonts.bold = openFace(fonts.library, findFont(true));
    // Cards are finished one by one, so those before a failing card keep their PNGs.
    for (int i = 2; i < argc; ++i) {
      Card card = parseCard(readFile(argv[i]), argv[i]);
      std::vector<uint8_t> rgba = renderCard(fonts, card);
      std::string out = std::string(argv[1]) + "/" + stem(argv[i]) + ".png";
      if (!stbi_write_png(out.c_str(), cardWidth, cardHeight, 4, rgba.data(), cardWidth * 4))
        throw std::runtime_error("cannot write " + out);
    }
  } catch (const std::exception& e) {
    std::fprintf(stderr, "title_cards: %s\n", e.what());
    return 1;
  }
  // Faces belong to the library, so they are released before it.
  FT_Done_Face(fonts.regular);
  FT_Done_Face(fonts.bold);
  FT_Done_FreeType(fonts.library);
  FcFini();
  return 0;
}
