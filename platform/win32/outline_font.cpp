// outline_font.cpp — display lists from a system font: GDI picks the face (CreateFontA) and
// wglUseFontOutlinesA turns its glyphs into lines or filled polygons.
#include <windows.h>

#include <cstdio>

#include "platform/platform.h"

namespace {

void writeError(char* error, size_t errorBytes, const char* text, const char* faceName, const char* detail) {
  if (!error || errorBytes == 0) return;
  std::snprintf(error, errorBytes, text, faceName, detail);
}

// The system's own words for the last error, without the line break it ends with.
void describeLastError(char* text, DWORD bytes) {
  DWORD code = GetLastError();
  DWORD length = FormatMessageA(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr, code, 0,
                                text, bytes, nullptr);
  while (length > 0 && (text[length - 1] == '\n' || text[length - 1] == '\r' || text[length - 1] == '.'))
    text[--length] = '\0';
  if (length == 0) std::snprintf(text, bytes, "error %lu", static_cast<unsigned long>(code));
}

}  // namespace

bool platformUseFontOutlines(const char* faceName, int weight, uint32_t first, uint32_t count,
                             uint32_t listBase, PlatformFontFormat format, PlatformGlyphMetrics* metrics,
                             char* error, size_t errorBytes) {
  if (error && errorBytes > 0) error[0] = '\0';
  if (!faceName || !metrics || listBase == 0) {
    writeError(error, errorBytes, "no face name, metrics or display lists were given%s%s", "", "");
    return false;
  }
  // The em square is what the outlines are measured in, so the height only picks the face.
  HFONT font = CreateFontA(-12, 0, 0, 0, weight, FALSE, FALSE, FALSE, DEFAULT_CHARSET, OUT_TT_PRECIS,
                           CLIP_DEFAULT_PRECIS, ANTIALIASED_QUALITY, 0, faceName);
  if (!font) {
    writeError(error, errorBytes, "GDI has no font to stand in for \"%s\"%s", faceName, "");
    return false;
  }
  HDC dc = CreateCompatibleDC(nullptr);
  HGDIOBJ previous = dc ? SelectObject(dc, font) : nullptr;
  TEXTMETRICA textMetrics = {};
  char actualFace[LF_FACESIZE] = "";
  bool ok =
      dc && previous && GetTextMetricsA(dc, &textMetrics) && GetTextFaceA(dc, sizeof actualFace, actualFace);
  if (!ok) {
    writeError(error, errorBytes, "the font chosen for \"%s\" could not be selected%s", faceName, "");
  } else if (!(textMetrics.tmPitchAndFamily & (TMPF_TRUETYPE | TMPF_VECTOR))) {
    // A bitmap face has no outlines to compile.
    writeError(error, errorBytes, "no outline font is installed to stand in for \"%s\" (GDI offers %s)",
               faceName, actualFace);
    ok = false;
  }

  // The metrics arrive in the system's own record and are copied out one glyph at a time.
  auto* glyphs =
      ok ? static_cast<GLYPHMETRICSFLOAT*>(platformHeapAlloc(sizeof(GLYPHMETRICSFLOAT) * count)) : nullptr;
  if (ok && count > 0 && !glyphs) {
    writeError(error, errorBytes, "out of memory for the glyph metrics of \"%s\"%s", faceName, "");
    ok = false;
  }
  if (ok) {
    int wglFormat = format == platformFontLines ? WGL_FONT_LINES : WGL_FONT_POLYGONS;
    if (!wglUseFontOutlinesA(dc, first, count, listBase + first, 0.0f, 0.0f, wglFormat, glyphs)) {
      char reason[256];
      describeLastError(reason, sizeof reason);
      writeError(error, errorBytes, "the glyphs of %s could not be compiled into display lists (%s)",
                 actualFace, reason);
      ok = false;
    }
  }
  for (uint32_t k = 0; ok && k < count; ++k) {
    const GLYPHMETRICSFLOAT& g = glyphs[k];
    metrics[k] = PlatformGlyphMetrics{g.gmfBlackBoxX,       g.gmfBlackBoxY, g.gmfptGlyphOrigin.x,
                                      g.gmfptGlyphOrigin.y, g.gmfCellIncX,  g.gmfCellIncY};
  }

  platformHeapFree(glyphs);
  if (previous) SelectObject(dc, previous);
  if (dc) DeleteDC(dc);
  DeleteObject(font);
  return ok;
}
