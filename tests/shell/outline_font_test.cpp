// outline_font_test.cpp — the outline fonts: metrics, filled glyphs with their holes, outline
// glyphs along the same contours, centring, per-character colours and the empty list 255.
#include "shell/outline_font.h"

#include <GL/gl.h>
#include <fontconfig/fontconfig.h>
#include <ft2build.h>
#include <gtest/gtest.h>
#include FT_FREETYPE_H

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "tests/support/gl_test_context.h"

namespace {

// Draws text with the shared outline fonts into a 1280 by 720 frame, reads the pixels back and
// judges the glyphs by their ink. A drawing test clears the frame, sets the scale and origin with
// place, draws, and then usually turns the frame into a mask with litMask. The masks are searched
// for enclosed regions, measured for their extent, or compared with another mask or with
// FreeType's own bitmap. The death tests at the end use a separate fixture, because they need a
// process in which no font has been made yet.
constexpr int width = 1280, height = 720;

class OutlineFontTest : public ::testing::Test {
 protected:
  // The fonts are globals, so they are made only if no earlier suite in this process has made
  // them.
  static void SetUpTestSuite() {
    createTestGlContext(width, height);
    if (loadingFillFont.listBase == 0) createFonts();
  }

  // Pixel space, y up, origin at (x, y), em units scaled to pixels.
  void place(float x, float y, float pixelsPerEm) {
    glViewport(0, 0, width, height);
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    // The projection stays the identity and the whole mapping sits in the modelview matrix. A
    // vertex is scaled first, then moved, then mapped to the frame: after place(400, 200, 400) the
    // em point (0.5, 0.5) lands on pixel (600, 400).
    glOrtho(0, width, 0, height, -1, 1);
    glTranslatef(x, y, 0);
    glScalef(pixelsPerEm, pixelsPerEm, 1);
  }

  void clearBlack() {
    // Blending, line smoothing and texturing may be left on by earlier drawing. With them off, ink
    // has the flat current colour, so the half-way threshold of litMask splits ink from background
    // cleanly.
    glDisable(GL_BLEND);
    glDisable(GL_LINE_SMOOTH);
    glDisable(GL_TEXTURE_2D);
    glDisable(GL_DEPTH_TEST);
    glClearColor(0, 0, 0, 1);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
  }

  // A mask of pixels whose red exceeds half, over the whole frame.
  std::vector<bool> litMask() {
    std::vector<TestPixel> pixels = readPixels(0, 0, width, height);
    std::vector<bool> mask(pixels.size());
    for (size_t i = 0; i < pixels.size(); ++i) mask[i] = pixels[i].r > 127;
    return mask;
  }
};

// Connected regions (4-neighbour) of mask pixels equal to value; regions touching the frame's
// border are not counted.
int enclosedRegions(const std::vector<bool>& mask, bool value) {
  // Flood fill with an explicit stack, since a region can cover most of the 921600 pixels and
  // would make recursion very deep. A pixel is marked as seen when it is pushed, not when it is
  // popped, so it never enters the stack twice.
  std::vector<bool> seen(mask.size());
  std::vector<int> stack;
  int regions = 0;
  for (int start = 0; start < width * height; ++start) {
    if (seen[start] || mask[start] != value) continue;
    bool touchesBorder = false;
    stack.push_back(start);
    seen[start] = true;
    while (!stack.empty()) {
      int p = stack.back();
      stack.pop_back();
      int x = p % width, y = p / width;
      // The fill goes on after the border is met, so that the whole region is marked and no later
      // start pixel counts a part of it again.
      if (x == 0 || y == 0 || x == width - 1 || y == height - 1) touchesBorder = true;
      const int neighbours[4] = {p - 1, p + 1, p - width, p + width};
      // Guards the indices computed above, which may lie outside the frame or wrap into another
      // row: for p = 1280 (x 0, y 1), p - 1 is 1279, the far right end of row 0. mask and seen are
      // read only where valid is true.
      const bool valid[4] = {x > 0, x<width - 1, y> 0, y < height - 1};
      for (int k = 0; k < 4; ++k) {
        int q = neighbours[k];
        if (valid[k] && !seen[q] && mask[q] == value) {
          seen[q] = true;
          stack.push_back(q);
        }
      }
    }
    // When background is counted, the area around the glyph touches the border and drops out,
    // which leaves just the holes.
    if (!touchesBorder) regions += 1;
  }
  return regions;
}

TEST_F(OutlineFontTest, AdvancesAreGlyphWidthsInEmUnits) {
  for (const OutlineFont* font : {&loadingFillFont, &layerFillFont, &loadingOutlineFont, &layerOutlineFont}) {
    EXPECT_NE(font->listBase, 0u);
    for (int c = 32; c < 127; ++c) {
      EXPECT_GT(font->glyphMetrics[c].cellIncX, 0.1f) << "character " << c;
      EXPECT_LT(font->glyphMetrics[c].cellIncX, 1.2f) << "character " << c;
    }
    EXPECT_GT(font->glyphMetrics['W'].cellIncX, font->glyphMetrics['i'].cellIncX);
    // Text that contains code 255 therefore does not move the pen.
    EXPECT_EQ(font->glyphMetrics[255].cellIncX, 0.0f) << "no glyph is made for code 255";
  }
  EXPECT_FALSE(loadingFillFont.lines);
  EXPECT_FALSE(layerFillFont.lines);
  EXPECT_TRUE(loadingOutlineFont.lines);
  EXPECT_TRUE(layerOutlineFont.lines);
  // The two fonts of one face agree on every advance.
  for (int c = 0; c < 256; ++c)
    EXPECT_EQ(loadingFillFont.glyphMetrics[c].cellIncX, loadingOutlineFont.glyphMetrics[c].cellIncX);
}

TEST_F(OutlineFontTest, FilledGlyphsKeepTheirHolesOpen) {
  struct Case {
    const char* text;
    int pieces;  // separate filled areas
    int holes;   // background areas enclosed by the glyph
  };
  // The percent sign, for example, is two rings and a stroke: three pieces, and one hole in each
  // ring.
  const Case cases[] = {{"B", 1, 2}, {"8", 1, 2}, {"%", 3, 2}, {"O", 1, 1},
                        {"A", 1, 1}, {"i", 2, 0}, {"e", 1, 1}};
  for (const Case& c : cases) {
    clearBlack();
    // At 400 pixels per em from (400, 200) the glyph stays clear of the frame's border; a piece
    // touching it would not be counted.
    place(400, 200, 400);
    glColor3f(1, 1, 1);
    drawText(loadingFillFont, c.text, false);
    std::vector<bool> mask = litMask();
    EXPECT_EQ(enclosedRegions(mask, true), c.pieces) << c.text;
    EXPECT_EQ(enclosedRegions(mask, false), c.holes) << c.text;
  }
}

TEST_F(OutlineFontTest, OutlineGlyphsTraceTheEdgesOfTheFilledOnes) {
  for (const char* text : {"B", "%", "8"}) {
    clearBlack();
    place(400, 200, 400);
    glColor3f(1, 1, 1);
    drawText(layerFillFont, text, false);
    std::vector<bool> fill = litMask();
    // Only the pixels are reset here. The matrix and colour set above still hold, so both fonts
    // draw at the same place and scale.
    clearBlack();
    drawText(layerOutlineFont, text, false);
    std::vector<bool> lines = litMask();

    // True if a pixel with the given value lies in the 5 by 5 square around (x, y). The loops
    // below keep 2 pixels away from the frame's sides so that this square stays inside the mask.
    auto near = [&](const std::vector<bool>& mask, int x, int y, bool value) {
      for (int dy = -2; dy <= 2; ++dy)
        for (int dx = -2; dx <= 2; ++dx)
          if (mask[(y + dy) * width + x + dx] == value) return true;
      return false;
    };
    int linePixels = 0, strayLinePixels = 0, edgePixels = 0, untracedEdgePixels = 0;
    for (int y = 2; y < height - 2; ++y)
      for (int x = 2; x < width - 2; ++x) {
        int i = y * width + x;
        if (lines[i]) {
          linePixels += 1;
          // A line pixel belongs to an edge only if both ink and background of the filled glyph
          // are within reach. One deep inside the glyph or far outside it finds just one of the
          // two.
          if (!(near(fill, x, y, true) && near(fill, x, y, false))) strayLinePixels += 1;
        }
        // An edge pixel is a lit one with at least one unlit direct neighbour, so the rims of
        // holes count as well as the outer contour.
        bool edge = fill[i] && (!fill[i - 1] || !fill[i + 1] || !fill[i - width] || !fill[i + width]);
        if (edge) {
          edgePixels += 1;
          if (!near(lines, x, y, true)) untracedEdgePixels += 1;
        }
      }
    EXPECT_GT(linePixels, 500) << text;
    EXPECT_EQ(strayLinePixels, 0) << text << ": outline pixels away from the filled glyph's edge";
    EXPECT_GT(edgePixels, 500) << text;
    EXPECT_EQ(untracedEdgePixels, 0) << text << ": filled edges without an outline, holes included";
  }
}

TEST_F(OutlineFontTest, CentredTextIsCentredOnTheOrigin) {
  clearBlack();
  place(640, 300, 200);
  glColor3f(1, 1, 1);
  drawText(loadingFillFont, "HOH", true);
  std::vector<bool> mask = litMask();
  // These starting values make the assertion below fail if nothing was drawn.
  int left = width, right = -1;
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x)
      if (mask[y * width + x]) {
        if (x < left) left = x;
        if (x > right) right = x;
      }
  ASSERT_GE(right, left);
  // left and right are inclusive columns, so the ink ends at right + 1. Ink in columns 500 to 779
  // gives (500 + 779 + 1) / 2 = 640.
  EXPECT_NEAR((left + right + 1) / 2.0, 640.0, 6.0);
  float advance = 2 * loadingFillFont.glyphMetrics['H'].cellIncX + loadingFillFont.glyphMetrics['O'].cellIncX;
  EXPECT_NEAR(right + 1 - left, advance * 200, 0.15 * 200) << "ink spans the advances less the side bearings";
}

TEST_F(OutlineFontTest, TextStartsAtTheOriginAndLeavesTheMatrixAlone) {
  clearBlack();
  place(100, 300, 200);
  GLfloat before[16], after[16];
  glGetFloatv(GL_MODELVIEW_MATRIX, before);
  glColor3f(1, 1, 1);
  drawText(loadingFillFont, "HH", false);
  glGetFloatv(GL_MODELVIEW_MATRIX, after);
  // Compared exactly: the matrix has to come back bit for bit, without rounding left over from the
  // pen's moves.
  for (int i = 0; i < 16; ++i) EXPECT_EQ(before[i], after[i]);
  std::vector<bool> mask = litMask();
  int left = width;
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x)
      if (mask[y * width + x] && x < left) left = x;
  EXPECT_GE(left, 100);
  // The bound is 0.2 em at 200 pixels per em, so the ink must begin in columns 100 to 139.
  EXPECT_LT(left, 100 + 0.2 * 200) << "the first glyph begins at the pen, after its side bearing";
}

TEST_F(OutlineFontTest, IndexedTextCarriesEachCharacterPlaceInBlue) {
  clearBlack();
  place(640, 300, 300);
  glColor3f(1, 1, 1);
  drawTextIndexed(layerFillFont, "HH", 0.5f);
  std::vector<TestPixel> pixels = readPixels(0, 0, width, height);
  // Glyph ink left of the centre is the first character, right of it the second.
  int counted[2] = {0, 0}, wrong[2] = {0, 0};
  // One third and two thirds of 255, the places of two characters. Green carries the 0.5 passed
  // in, about 128, and red stays 0, which is why this test reads the pixels itself instead of
  // using litMask.
  const int expectedBlue[2] = {85, 170};
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) {
      const TestPixel& p = pixels[y * width + x];
      if (p.g == 0 && p.b == 0) continue;
      // Two equal letters centred on x = 640 meet exactly there, so the side tells which character
      // a pixel belongs to.
      int k = x < 640 ? 0 : 1;
      counted[k] += 1;
      if (std::abs(p.b - expectedBlue[k]) > 1 || std::abs(p.g - 128) > 1 || p.r != 0) wrong[k] += 1;
    }
  for (int k = 0; k < 2; ++k) {
    EXPECT_GT(counted[k], 1000) << "character " << k;
    EXPECT_EQ(wrong[k], 0) << "character " << k;
  }
}

TEST_F(OutlineFontTest, CharacterCode255AndNullTextDrawNothing) {
  const OutlineFont* fonts[] = {&loadingFillFont, &loadingOutlineFont};
  for (const OutlineFont* font : fonts) {
    clearBlack();
    place(300, 300, 300);
    glColor3f(1, 1, 1);
    // Where char is signed, this character has the value -1, so it reaches entry 255 only if it is
    // converted to unsigned char before the lookup.
    drawText(*font, "\xff\xff\xff", false);
    drawText(*font, "\xff\xff", true);
    drawTextIndexed(*font, "\xff", 1);
    drawText(*font, nullptr, false);
    drawTextIndexed(*font, nullptr, 1);
    drawTextIndexed(*font, "", 1);
    std::vector<bool> mask = litMask();
    int lit = 0;
    for (bool b : mask) lit += b;
    EXPECT_EQ(lit, 0);
  }
}

// The file fontconfig offers first for the heavy "Arial", as the player resolves it.
std::string heavyArialFile() {
  FcPattern* pattern = FcPatternCreate();
  FcPatternAddString(pattern, FC_FAMILY, reinterpret_cast<const FcChar8*>("Arial"));
  // fontconfig has a weight scale of its own, so the OpenType weight is converted first; 700, for
  // instance, becomes 200.
  FcPatternAddDouble(pattern, FC_WEIGHT, FcWeightFromOpenTypeDouble(platformFontWeightHeavy));
  FcPatternAddInteger(pattern, FC_SLANT, FC_SLANT_ROMAN);
  FcPatternAddBool(pattern, FC_OUTLINE, FcTrue);
  // Both substitutions have to come before the sort, which expects a pattern completed with the
  // configuration's rules and the defaults.
  FcConfigSubstitute(nullptr, pattern, FcMatchPattern);
  FcDefaultSubstitute(pattern);
  FcResult result;
  FcFontSet* fonts = FcFontSort(nullptr, pattern, FcFalse, nullptr, &result);
  FcPatternDestroy(pattern);
  std::string file;
  // Takes the first font in the sorted order that has outlines and a file path. If there is none,
  // the result stays empty and the caller's assertion stops the test.
  for (int i = 0; fonts && i < fonts->nfont && file.empty(); ++i) {
    FcBool outline = FcFalse;
    FcChar8* path = nullptr;
    if (FcPatternGetBool(fonts->fonts[i], FC_OUTLINE, 0, &outline) == FcResultMatch && outline &&
        FcPatternGetString(fonts->fonts[i], FC_FILE, 0, &path) == FcResultMatch)
      file = reinterpret_cast<const char*>(path);
  }
  // The path belongs to the font set, so it has to be copied into file before the set is
  // destroyed.
  if (fonts) FcFontSetDestroy(fonts);
  return file;
}

TEST_F(OutlineFontTest, CurvedEdgesMatchTheFontAtTheTextLayerDrawingSize) {
  // A text layer draws one em over 427 pixels; FreeType's own rendering of the same outline is
  // the reference. Where it covers a pixel almost fully (or hardly at all), the pixel's centre
  // lies a good way inside (or outside) the true curve, further than flattening may stray.
  const int pixelsPerEm = 427, originX = 60, originY = 160;
  std::string file = heavyArialFile();
  ASSERT_FALSE(file.empty());
  FT_Library library;
  ASSERT_EQ(FT_Init_FreeType(&library), 0);
  FT_Face face;
  ASSERT_EQ(FT_New_Face(library, file.c_str(), 0, &face), 0) << file;
  // A width of 0 means the same as the height. This gives FreeType the same scale of 427 pixels
  // per em that place sets below.
  FT_Set_Pixel_Sizes(face, 0, pixelsPerEm);
  for (char c : std::string("OS&e@")) {
    clearBlack();
    place(originX, originY, pixelsPerEm);
    glColor3f(1, 1, 1);
    char text[2] = {c, 0};
    drawText(layerFillFont, text, false);
    std::vector<bool> mask = litMask();
    // Hinting would shift the contours towards the pixel grid, and the reference would no longer
    // have the shape that is drawn here.
    ASSERT_EQ(FT_Load_Char(face, static_cast<unsigned char>(c), FT_LOAD_NO_HINTING | FT_LOAD_RENDER), 0);
    const FT_Bitmap& bitmap = face->glyph->bitmap;
    int sure = 0, wrong = 0;
    for (unsigned row = 0; row < bitmap.rows; ++row)
      for (unsigned column = 0; column < bitmap.width; ++column) {
        // Rows are pitch bytes apart, which may be more than the bitmap's width.
        int coverage = bitmap.buffer[row * bitmap.pitch + column];
        // Coverage runs from 0 to 255. Values from 26 to 229 are edge pixels where either result
        // is acceptable, so they are skipped.
        if (coverage > 25 && coverage < 230) continue;
        int x = originX + face->glyph->bitmap_left + static_cast<int>(column);
        // bitmap_top is the height of the bitmap's top edge above the baseline, and rows run
        // downwards while y runs up. With bitmap_top 300, row 0 is the pixel row just below that
        // edge: 160 + 300 - 0 - 1 = 459.
        int y = originY + face->glyph->bitmap_top - static_cast<int>(row) - 1;
        ASSERT_TRUE(x >= 0 && x < width && y >= 0 && y < height);
        sure += 1;
        if (mask[y * width + x] != (coverage >= 230)) wrong += 1;
      }
    // Makes sure that enough pixels were compared for zero mismatches to mean something.
    EXPECT_GT(sure, 10000) << c;
    EXPECT_EQ(wrong, 0) << c;
  }
  FT_Done_Face(face);
  FT_Done_FreeType(library);
}

// Death tests run in a fresh copy of this executable, with a context of its own.
class OutlineFontDeathTest : public ::testing::Test {
 protected:
  // The fixture does not derive from OutlineFontTest, whose suite set-up would make the fonts in
  // the child process before the test body could change FONTCONFIG_FILE.
  void SetUp() override { GTEST_FLAG_SET(death_test_style, "threadsafe"); }
};

TEST_F(OutlineFontDeathTest, WithoutAnyOutlineFontTheShowStopsWithTheReason) {
  EXPECT_EXIT(
      {
        // A font configuration that lists no font directory at all.
        std::string path = ::testing::TempDir() + "no_fonts.conf";
        FILE* file = std::fopen(path.c_str(), "w");
        std::fputs("<?xml version=\"1.0\"?>\n<fontconfig></fontconfig>\n", file);
        std::fclose(file);
        setenv("FONTCONFIG_FILE", path.c_str(), 1);
        createTestGlContext(width, height);
        OutlineFont font;
        createOutlineFont(font, 0, platformFontWeightHeavy, false);
      },
      ::testing::ExitedWithCode(1), "outline font \"Arial\": no outline font is installed");
}

TEST_F(OutlineFontDeathTest, AFaceIndexOutsideTheTableStops) {
  // The index must be refused with a message and exit code 1. If the statement simply returned,
  // the test would fail.
  EXPECT_EXIT(
      {
        createTestGlContext(width, height);
        OutlineFont font;
        createOutlineFont(font, 2, platformFontWeightHeavy, true);
      },
      ::testing::ExitedWithCode(1), "face index 2");
}

}  // namespace
