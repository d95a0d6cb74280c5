// outline_font.cpp — the four outline fonts and drawing text with their display lists.
#include "shell/outline_font.h"

#include "core/fatal.h"
#include "core/memory.h"

// Turns a system font into one display list per character code and draws strings by calling those
// lists. createFonts has to run before either draw function, since both take the list base and
// glyph advances it stores in the OutlineFont. Drawing uses the caller's current matrix and puts
// it back afterwards.
const char* const fontFaces[2] = {"Arial", "Arial"};

OutlineFont loadingFillFont;
OutlineFont layerFillFont;
OutlineFont loadingOutlineFont;
OutlineFont layerOutlineFont;

void createFonts() {
  createOutlineFont(loadingFillFont, 0, platformFontWeightHeavy, false);
  createOutlineFont(layerFillFont, 1, platformFontWeightHeavy, false);
  createOutlineFont(loadingOutlineFont, 0, platformFontWeightHeavy, true);
  createOutlineFont(layerOutlineFont, 1, platformFontWeightHeavy, true);
}

void createOutlineFont(OutlineFont& font, int faceIndex, int weight, bool lines) {
  if (faceIndex < 0 || faceIndex > 1) fatalStop("outline font: face index %d is not 0 or 1", faceIndex);
  font.listBase = glGenLists(256);
  if (font.listBase == 0)
    fatalStop("outline font \"%s\": no 256 display lists are free (GL error 0x%04x)", fontFaces[faceIndex],
              glGetError());
  font.lines = lines;
  char error[512];
  if (!platformUseFontOutlines(fontFaces[faceIndex], weight, 0, 255, font.listBase,
                               lines ? platformFontLines : platformFontPolygons, font.glyphMetrics, error,
                               sizeof error))
    fatalStop("outline font \"%s\": %s", fontFaces[faceIndex], error);
}

namespace {

float advanceOf(const OutlineFont& font, const char* text) {
  float width = 0;
  // The cast keeps codes above 127 from becoming negative indices where char is signed.
  for (const char* c = text; *c; ++c) width += font.glyphMetrics[static_cast<unsigned char>(*c)].cellIncX;
  return width;
}

void callLists(const OutlineFont& font, GLsizei count, const char* text) {
  // Saves the caller's list base, which glListBase replaces; glCallLists adds that base to each
  // byte of the text.
  glPushAttrib(GL_LIST_BIT);
  glListBase(font.listBase);
  glCallLists(count, GL_UNSIGNED_BYTE, text);
  glPopAttrib();
}

}  // namespace

// No translation happens between glyphs here, so the lists themselves must move the matrix along
// by each advance.
void drawText(const OutlineFont& font, const char* text, bool centred) {
  if (!text) return;
  glPushMatrix();
  if (centred) glTranslatef(-0.5f * advanceOf(font, text), 0, 0);
  callLists(font, static_cast<GLsizei>(stringLength(text)), text);
  glPopMatrix();
}

void drawTextIndexed(const OutlineFont& font, const char* text, float green) {
  if (!text || !*text) return;
  float width = advanceOf(font, text);
  uint32_t n = stringLength(text);
  float pen = 0;
  for (uint32_t k = 0; k < n; ++k) {
    // With n = 3 the blue values are 0.25, 0.5 and 0.75, so neither 0 nor 1 occurs.
    glColor3f(0, green, static_cast<float>(k + 1) / static_cast<float>(n + 1));
    glPushMatrix();
    // Advances of 0.5 and 0.7 give width 1.2, placing the glyphs at -0.6 and -0.1.
    glTranslatef(pen - 0.5f * width, 0, 0);
    callLists(font, 1, text + k);
    glPopMatrix();
    pen += font.glyphMetrics[static_cast<unsigned char>(text[k])].cellIncX;
  }
}
