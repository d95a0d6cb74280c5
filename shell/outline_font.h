// outline_font.h — the four outline fonts, display lists built once from a system font, and
// the two ways text is drawn with them.
#pragma once

#include <GL/gl.h>

#include <cstdint>

#include "platform/platform.h"

struct OutlineFont {
  GLuint listBase = 0;  // first of 256 consecutive display lists, one per character code
  PlatformGlyphMetrics glyphMetrics[256] = {};  // only cellIncX, the advance, is read
  bool lines = false;                           // outline glyphs; otherwise filled glyphs
};

extern const char* const fontFaces[2];

extern OutlineFont loadingFillFont;
extern OutlineFont layerFillFont;
extern OutlineFont loadingOutlineFont;
extern OutlineFont layerOutlineFont;

// The four fonts, heavy weight, in the order above; once, with the GL context current.
void createFonts();

// Lists for codes 0-254 of fontFaces[faceIndex] at weight; list 255 stays empty. A font that
// cannot be found or read stops the player with the reason.
void createOutlineFont(OutlineFont& font, int faceIndex, int weight, bool lines);

// Draws a zero-terminated text from the current origin (centred: about it); null draws nothing.
void drawText(const OutlineFont& font, const char* text, bool centred);

// Draws a text centred on the current origin, character k of n in colour
// (0, green, (k + 1) / (n + 1)), so that each glyph carries its place in the string.
void drawTextIndexed(const OutlineFont& font, const char* text, float green);
