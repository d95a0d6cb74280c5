// outline_font.cpp — display lists from a system font: fontconfig picks the face, FreeType
// reads its outlines, curves are flattened here and GLU's tessellator fills them.
#include <GL/gl.h>
#include <GL/glu.h>
#include <fontconfig/fontconfig.h>
#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_OUTLINE_H
#include FT_BBOX_H

#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "platform/platform.h"

namespace {

// Largest distance, in em, between a flattened curve and the true one: about a tenth of a
// pixel when one em covers the 427 pixels of a text-layer line.
constexpr double flatness = 0.0002;
// Bounds the work for one curve. With the flatness above, the cap takes effect once bend exceeds
// 0.0002 × 128² = 3.2768 em; beyond that the curve may stray further than flatness allows.
constexpr int maxCurveSegments = 128;

// Windows-1252 code points 0x80-0x9F; the rest of the code page is Latin-1. Unassigned codes
// keep their own value, which no font maps to a glyph.
const uint16_t windows1252High[32] = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,  // 80-87
    0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0x008D, 0x017D, 0x008F,  // 88-8F
    0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,  // 90-97
    0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178,  // 98-9F
};

// Only 0x80-0x9F go through the table: 0x80 gives 0x20AC and 0x99 gives 0x2122, while 0x41 and
// 0xE9 come back unchanged.
uint32_t codePoint(uint32_t code) {
  return code >= 0x80 && code < 0xA0 ? windows1252High[code - 0x80] : code;
}

void writeError(char* error, size_t errorBytes, const char* format, ...)
    __attribute__((format(printf, 3, 4)));

// Truncates to errorBytes and still zero-terminates, as vsnprintf does. A null or zero-sized
// buffer is skipped, so callers can report failures without checking it first.
void writeError(char* error, size_t errorBytes, const char* format, ...) {
  if (!error || errorBytes == 0) return;
  va_list arguments;
  va_start(arguments, format);
  std::vsnprintf(error, errorBytes, format, arguments);
  va_end(arguments);
}

struct Point {
  double xyz[3];  // the tessellator reads three coordinates; z stays 0
};

// A glyph's flattened contours. Points are only appended while flattening; the tessellator is
// handed their addresses afterwards, when the block no longer moves.
struct Contours {
  Point* points = nullptr;
  uint32_t pointCount = 0, pointCapacity = 0;
  // Contour k runs from starts[k] up to starts[k + 1], and the last one up to pointCount, so the
  // points of all contours must stay contiguous and in order.
  uint32_t* starts = nullptr;  // index of each contour's first point
  uint32_t contourCount = 0, contourCapacity = 0;
  // Set once per face as 1 / units_per_EM; with 2048 units per em, a coordinate of 1024 becomes
  // 0.5.
  double scale = 1;  // em per font unit
  // The end of the previous segment in em units. FreeType's callbacks pass only the control and
  // end points, so each curve takes its start from here.
  double penX = 0, penY = 0;
  bool failed = false;  // the heap refused to grow
};

// Makes room for needed elements by doubling from 64: a request for 65 at capacity 64 gives 128.
// On failure neither the block nor the capacity changes, so the old block remains valid and is
// still the caller's to free.
bool grow(void** block, uint32_t* capacity, uint32_t needed, size_t elementBytes) {
  if (needed <= *capacity) return true;
  uint32_t newCapacity = *capacity ? *capacity * 2 : 64;
  while (newCapacity < needed) newCapacity *= 2;
  void* moved = platformHeapRealloc(*block, static_cast<size_t>(newCapacity) * elementBytes);
  if (!moved) return false;
  *block = moved;
  *capacity = newCapacity;
  return true;
}

// Appends a point to the current contour. A failed allocation is sticky: later calls do nothing,
// and the walk callbacks pass the failure on to FreeType.
void addPoint(Contours& c, double x, double y) {
  if (c.failed) return;
  // The comparison stays within the current contour, since two neighbouring contours may
  // legitimately meet at the same point.
  if (c.contourCount > 0 && c.pointCount > c.starts[c.contourCount - 1]) {
    const Point& last = c.points[c.pointCount - 1];
    // Repeated points give the tessellator zero-length edges.
    if (last.xyz[0] == x && last.xyz[1] == y) return;
  }
  // grow takes a void**, so the pointer goes through a local variable and is stored back only on
  // success.
  void* block = c.points;
  if (!grow(&block, &c.pointCapacity, c.pointCount + 1, sizeof(Point))) {
    c.failed = true;
    return;
  }
  c.points = static_cast<Point*>(block);
  c.points[c.pointCount++] = Point{{x, y, 0}};
}

// Drops the closing point that repeats the contour's first, and contours too small to enclose
// anything.
void closeContour(Contours& c) {
  // The first moveTo of a glyph arrives here before any contour exists, as does the final call for
  // a glyph without contours, such as a space.
  if (c.contourCount == 0) return;
  uint32_t start = c.starts[c.contourCount - 1];
  if (c.pointCount - start >= 2) {
    const Point& first = c.points[start];
    const Point& last = c.points[c.pointCount - 1];
    // Exact comparison is enough: both points come from the same font coordinates times the same
    // scale, and a flattened curve ends at t = 1, where the other terms vanish.
    if (first.xyz[0] == last.xyz[0] && first.xyz[1] == last.xyz[1]) --c.pointCount;
  }
  // Removing the contour rewinds pointCount to its start, so the next contour begins exactly there
  // and no stray points remain between the two.
  if (c.pointCount - start < 3) {
    c.pointCount = start;
    --c.contourCount;
  }
}

// Solves bend / n² <= flatness for the smallest whole n. A bend of 0.05 em gives sqrt(250) = 15.8,
// so 16 pieces, which stray by at most 0.05 / 256 = 0.000195 em.
int segmentsFor(double bend) {
  // A uniform split into n pieces strays from the curve by at most bend / n².
  double n = std::ceil(std::sqrt(bend / flatness));
  // A straight curve has bend 0 and so n = 0; one piece is still needed to reach its end point.
  // Written as a negation, the test catches NaN as well.
  if (!(n >= 1)) return 1;
  return n > maxCurveSegments ? maxCurveSegments : static_cast<int>(n);
}

// Starts a contour. FreeType has no callback for the end of one, so the previous contour is closed
// here and the glyph's last one by platformUseFontOutlines. Closing must come first, because it
// can lower both pointCount and contourCount, which the new entry uses.
int moveTo(const FT_Vector* to, void* user) {
  Contours& c = *static_cast<Contours*>(user);
  closeContour(c);
  void* block = c.starts;
  if (!grow(&block, &c.contourCapacity, c.contourCount + 1, sizeof(uint32_t))) {
    c.failed = true;
    return 1;
  }
  c.starts = static_cast<uint32_t*>(block);
  c.starts[c.contourCount++] = c.pointCount;
  c.penX = to->x * c.scale;
  c.penY = to->y * c.scale;
  addPoint(c, c.penX, c.penY);
  // A nonzero return makes FT_Outline_Decompose stop and hand the value back.
  return c.failed ? 1 : 0;
}

int lineTo(const FT_Vector* to, void* user) {
  Contours& c = *static_cast<Contours*>(user);
  c.penX = to->x * c.scale;
  c.penY = to->y * c.scale;
  addPoint(c, c.penX, c.penY);
  return c.failed ? 1 : 0;
}

int conicTo(const FT_Vector* control, const FT_Vector* to, void* user) {
  Contours& c = *static_cast<Contours*>(user);
  double x0 = c.penX, y0 = c.penY;
  double x1 = control->x * c.scale, y1 = control->y * c.scale;
  double x2 = to->x * c.scale, y2 = to->y * c.scale;
  // Quadratic: the deviation of n uniform pieces is |p0 - 2p1 + p2| / (4 n²).
  double bend = std::hypot(x0 - 2 * x1 + x2, y0 - 2 * y1 + y2) / 4;
  int n = segmentsFor(bend);
  // Starts at 1 because the point at t = 0 is the pen position, which the previous segment already
  // added.
  for (int i = 1; i <= n; ++i) {
    double t = static_cast<double>(i) / n, u = 1 - t;
    addPoint(c, u * u * x0 + 2 * u * t * x1 + t * t * x2, u * u * y0 + 2 * u * t * y1 + t * t * y2);
  }
  c.penX = x2;
  c.penY = y2;
  return c.failed ? 1 : 0;
}

int cubicTo(const FT_Vector* control1, const FT_Vector* control2, const FT_Vector* to, void* user) {
  Contours& c = *static_cast<Contours*>(user);
  double x0 = c.penX, y0 = c.penY;
  double x1 = control1->x * c.scale, y1 = control1->y * c.scale;
  double x2 = control2->x * c.scale, y2 = control2->y * c.scale;
  double x3 = to->x * c.scale, y3 = to->y * c.scale;
  // Cubic: at most 3/4 of the larger second difference of the control polygon, over n².
  double d1 = std::hypot(x0 - 2 * x1 + x2, y0 - 2 * y1 + y2);
  double d2 = std::hypot(x1 - 2 * x2 + x3, y1 - 2 * y2 + y3);
  int n = segmentsFor(0.75 * (d1 > d2 ? d1 : d2));
  for (int i = 1; i <= n; ++i) {
    double t = static_cast<double>(i) / n, u = 1 - t;
    // The four cubic Bernstein weights, which sum to 1; at t = 0.5 they are 0.125, 0.375, 0.375
    // and 0.125.
    double a = u * u * u, b = 3 * u * u * t, d = 3 * u * t * t, e = t * t * t;
    addPoint(c, a * x0 + b * x1 + d * x2 + e * x3, a * y0 + b * y1 + d * y2 + e * y3);
  }
  c.penX = x3;
  c.penY = y3;
  return c.failed ? 1 : 0;
}

// Vertices the tessellator makes where edges cross: blocks chained until the glyph is done.
struct CombinedBlock {
  // Full blocks are chained rather than reallocated, because the tessellator holds pointers to the
  // points until the polygon ends.
  CombinedBlock* next;
  uint32_t used;
  Point points[256];
};

// State of one fillContours call, passed to the combine and error callbacks as their polygon data.
// The callbacks cannot return a failure, so they record it here.
struct Tessellation {
  CombinedBlock* combined = nullptr;
  GLenum error = 0;
  bool outOfMemory = false;
};

void freeCombined(Tessellation& t) {
  while (t.combined) {
    CombinedBlock* next = t.combined->next;
    platformHeapFree(t.combined);
    t.combined = next;
  }
}

void GLAPIENTRY tessBegin(GLenum type) { glBegin(type); }
// The pointer is either a point of Contours or one made by tessCombine; both lead to three
// doubles.
void GLAPIENTRY tessVertex(void* vertex) { glVertex3dv(static_cast<const GLdouble*>(vertex)); }
void GLAPIENTRY tessEnd() { glEnd(); }

// Called where edges cross or vertices merge. Only the position matters here, so the source
// vertices and their weights are ignored. The new point must outlive the call, hence the chained
// blocks. When the heap refuses one, outOfMemory makes fillContours return false although the
// tessellation runs on.
void GLAPIENTRY tessCombine(GLdouble coords[3], void* /*vertices*/[4], GLfloat /*weights*/[4], void** out,
                            void* polygon) {
  Tessellation& t = *static_cast<Tessellation*>(polygon);
  if (!t.combined || t.combined->used == 256) {
    auto* block = static_cast<CombinedBlock*>(platformHeapAlloc(sizeof(CombinedBlock)));
    if (!block) {
      // The tessellator needs a vertex; reusing a fixed one keeps it going, the result is refused.
      static Point spare;
      t.outOfMemory = true;
      *out = spare.xyz;
      return;
    }
    block->next = t.combined;
    t.combined = block;
  }
  Point& p = t.combined->points[t.combined->used++];
  p = Point{{coords[0], coords[1], 0}};
  *out = p.xyz;
}

void GLAPIENTRY tessError(GLenum error, void* polygon) {
  Tessellation& t = *static_cast<Tessellation*>(polygon);
  // Keeps the first error, which is the one reported; later ones may only follow from it.
  if (!t.error) t.error = error;
}

using TessCallback = void(GLAPIENTRY*)();

// The glyph's area as triangles; false with the reason when the tessellator gave up.
bool fillContours(GLUtesselator* tess, const Contours& c, bool evenOdd, Tessellation& t) {
  // The font states which rule its outline was drawn for. With the wrong one, overlapping contours
  // could become holes or holes could be filled.
  gluTessProperty(tess, GLU_TESS_WINDING_RULE, evenOdd ? GLU_TESS_WINDING_ODD : GLU_TESS_WINDING_NONZERO);
  glNormal3f(0, 0, 1);
  gluTessBeginPolygon(tess, &t);
  for (uint32_t k = 0; k < c.contourCount; ++k) {
    uint32_t end = k + 1 < c.contourCount ? c.starts[k + 1] : c.pointCount;
    gluTessBeginContour(tess);
    // The first pointer supplies the coordinates and the second is what tessVertex later receives.
    // GLU keeps the latter until the polygon ends, so the point block must not grow in between.
    for (uint32_t i = c.starts[k]; i < end; ++i) gluTessVertex(tess, c.points[i].xyz, c.points[i].xyz);
    gluTessEndContour(tess);
  }
  gluTessEndPolygon(tess);
  bool ok = !t.error && !t.outOfMemory;
  // Only after gluTessEndPolygon, since until then the vertex callback may still read the combined
  // points.
  freeCombined(t);
  return ok;
}

void drawContourLines(const Contours& c) {
  for (uint32_t k = 0; k < c.contourCount; ++k) {
    uint32_t end = k + 1 < c.contourCount ? c.starts[k + 1] : c.pointCount;
    // The line loop draws the edge back to the first point itself, which is why closeContour can
    // drop a repeated closing point.
    glBegin(GL_LINE_LOOP);
    for (uint32_t i = c.starts[k]; i < end; ++i) glVertex3dv(c.points[i].xyz);
    glEnd();
  }
}

struct OpenFace {
  FT_Library library = nullptr;
  FT_Face face = nullptr;
};

void closeFace(OpenFace& f) {
  // The face goes before the library, because FT_Done_FreeType also destroys the faces still
  // belonging to it.
  if (f.face) FT_Done_Face(f.face);
  if (f.library) FT_Done_FreeType(f.library);
  // Clearing both handles makes a second call harmless.
  f = OpenFace{};
}

// The best match fontconfig offers that FreeType can open as an outline font.
bool openFace(const char* faceName, int weight, OpenFace& out, char* error, size_t errorBytes) {
  if (!FcInit()) {
    writeError(error, errorBytes, "fontconfig could not be initialised, so no font for \"%s\" can be found",
               faceName);
    return false;
  }
  if (FT_Init_FreeType(&out.library)) {
    writeError(error, errorBytes, "FreeType could not be initialised to read the font \"%s\"", faceName);
    return false;
  }
  FcPattern* pattern = FcPatternCreate();
  FcPatternAddString(pattern, FC_FAMILY, reinterpret_cast<const FcChar8*>(faceName));
  // fontconfig has its own weight scale, so the 100-900 value is converted: 900 becomes 210.
  FcPatternAddDouble(pattern, FC_WEIGHT, FcWeightFromOpenTypeDouble(weight));
  FcPatternAddInteger(pattern, FC_SLANT, FC_SLANT_ROMAN);
  FcPatternAddBool(pattern, FC_OUTLINE, FcTrue);
  // Both substitutions must precede the sort: the first applies the configured aliases and
  // fallbacks, the second fills in properties the pattern leaves open.
  FcConfigSubstitute(nullptr, pattern, FcMatchPattern);
  FcDefaultSubstitute(pattern);
  FcResult result = FcResultNoMatch;
  // The whole list, nearest match first, rather than a single match: when the best file cannot be
  // opened, the loop moves on to the next.
  FcFontSet* candidates = FcFontSort(nullptr, pattern, FcFalse, nullptr, &result);
  FcPatternDestroy(pattern);
  int tried = 0;
  for (int i = 0; candidates && i < candidates->nfont && !out.face; ++i) {
    FcPattern* font = candidates->fonts[i];
    FcBool outline = FcFalse;
    FcChar8* file = nullptr;
    int index = 0;
    if (FcPatternGetBool(font, FC_OUTLINE, 0, &outline) != FcResultMatch || !outline) continue;
    if (FcPatternGetString(font, FC_FILE, 0, &file) != FcResultMatch) continue;
    // One file can hold several faces; where the pattern gives no index, the first face is used.
    FcPatternGetInteger(font, FC_INDEX, 0, &index);
    // Counts only candidates with an outline and a file, so that the message below can tell "none
    // installed" from "none readable".
    ++tried;
    FT_Face face = nullptr;
    if (FT_New_Face(out.library, reinterpret_cast<const char*>(file), index, &face)) continue;
    // The em size is later a divisor, so a face without one is refused along with bitmap-only
    // faces.
    if (!FT_IS_SCALABLE(face) || face->units_per_EM == 0) {
      FT_Done_Face(face);
      continue;
    }
    out.face = face;
  }
  if (candidates) FcFontSetDestroy(candidates);
  if (!out.face) {
    if (tried == 0)
      writeError(error, errorBytes,
                 "no outline font is installed to stand in for \"%s\" (install fonts-liberation)", faceName);
    else
      writeError(error, errorBytes, "none of the %d outline fonts fontconfig offers for \"%s\" could be read",
                 tried, faceName);
    closeFace(out);
    return false;
  }
  return true;
}

}  // namespace

// Opens one face, then for each code flattens the outline, measures it and compiles its list. The
// first glyph that fails ends the loop, and everything acquired is released at the common exit
// below. A count of 0 succeeds without compiling anything.
bool platformUseFontOutlines(const char* faceName, int weight, uint32_t first, uint32_t count,
                             uint32_t listBase, PlatformFontFormat format, PlatformGlyphMetrics* metrics,
                             char* error, size_t errorBytes) {
  // Clears the caller's buffer, so that it holds an empty string on success.
  writeError(error, errorBytes, "%s", "");
  // Zero is not a valid display list name; glGenLists returns it on failure.
  if (!faceName || !metrics || listBase == 0) {
    writeError(error, errorBytes, "no face name, metrics or display lists were given");
    return false;
  }
  OpenFace f;
  if (!openFace(faceName, weight, f, error, errorBytes)) return false;

  GLUtesselator* tess = nullptr;
  if (format == platformFontPolygons) {
    tess = gluNewTess();
    if (!tess) {
      writeError(error, errorBytes, "GLU could not make a tessellator for the glyphs of \"%s\"", faceName);
      closeFace(f);
      return false;
    }
    gluTessCallback(tess, GLU_TESS_BEGIN, reinterpret_cast<TessCallback>(tessBegin));
    gluTessCallback(tess, GLU_TESS_VERTEX, reinterpret_cast<TessCallback>(tessVertex));
    gluTessCallback(tess, GLU_TESS_END, reinterpret_cast<TessCallback>(tessEnd));
    gluTessCallback(tess, GLU_TESS_COMBINE_DATA, reinterpret_cast<TessCallback>(tessCombine));
    gluTessCallback(tess, GLU_TESS_ERROR_DATA, reinterpret_cast<TessCallback>(tessError));
    // Gives the plane of the glyph up front, so GLU need not derive a normal from the points and
    // the winding is judged from +z.
    gluTessNormal(tess, 0, 0, 1);
  }

  FT_Outline_Funcs walk = {};
  walk.move_to = moveTo;
  walk.line_to = lineTo;
  walk.conic_to = conicTo;
  walk.cubic_to = cubicTo;

  Contours c;
  c.scale = 1.0 / f.face->units_per_EM;
  bool ok = true;
  for (uint32_t k = 0; k < count && ok; ++k) {
    uint32_t code = first + k;
    // A code the font does not map yields glyph 0, the font's own missing-glyph shape, and is not
    // an error.
    FT_UInt glyph = FT_Get_Char_Index(f.face, codePoint(code));
    // Unscaled and unhinted: the outline in font units, exactly as designed.
    if (FT_Load_Glyph(f.face, glyph, FT_LOAD_NO_SCALE | FT_LOAD_NO_HINTING | FT_LOAD_NO_BITMAP) ||
        f.face->glyph->format != FT_GLYPH_FORMAT_OUTLINE) {
      writeError(error, errorBytes, "the font %s %s has no outline for character code %u",
                 f.face->family_name, f.face->style_name, code);
      ok = false;
      break;
    }
    FT_GlyphSlot slot = f.face->glyph;
    // Only the counts are reset; the blocks keep their capacity and serve the next glyph.
    c.pointCount = 0;
    c.contourCount = 0;
    // Running out of memory also makes the walk return nonzero. Excluding it here leaves that case
    // to the check below, which has its own message.
    if (FT_Outline_Decompose(&slot->outline, &walk, &c) && !c.failed) {
      writeError(error, errorBytes, "the outline of character code %u in %s %s is malformed", code,
                 f.face->family_name, f.face->style_name);
      ok = false;
      break;
    }
    // No further moveTo follows the last contour, so it is closed here, before anything is drawn.
    closeContour(c);
    if (c.failed) {
      writeError(error, errorBytes, "out of memory while flattening character code %u of %s %s", code,
                 f.face->family_name, f.face->style_name);
      ok = false;
      break;
    }

    FT_BBox box = {};
    // The exact box of the curves, not of their control points, which may lie outside the glyph.
    FT_Outline_Get_BBox(&slot->outline, &box);
    PlatformGlyphMetrics& m = metrics[k];
    m.blackBoxX = static_cast<float>((box.xMax - box.xMin) * c.scale);
    m.blackBoxY = static_cast<float>((box.yMax - box.yMin) * c.scale);
    m.originX = static_cast<float>(box.xMin * c.scale);
    // The upper edge, since y points up and the origin is the upper-left corner.
    m.originY = static_cast<float>(box.yMax * c.scale);
    m.cellIncX = static_cast<float>(slot->metrics.horiAdvance * c.scale);
    m.cellIncY = 0;

    // The list is numbered by character code, while metrics is indexed from 0: with first = 32,
    // code 65 goes to list listBase + 65 and to metrics[33].
    glNewList(listBase + code, GL_COMPILE);
    if (format == platformFontPolygons) {
      Tessellation t;
      if (!fillContours(tess, c, (slot->outline.flags & FT_OUTLINE_EVEN_ODD_FILL) != 0, t)) {
        writeError(error, errorBytes, "the outline of character code %u in %s %s could not be filled (%s)",
                   code, f.face->family_name, f.face->style_name,
                   t.outOfMemory ? "out of memory" : reinterpret_cast<const char*>(gluErrorString(t.error)));
        // No break here: the list is still open, and glEndList must run before the loop condition
        // ends the loop.
        ok = false;
      }
    } else {
      drawContourLines(c);
    }
    // Compiled into the list, so calling lists one after another sets the glyphs side by side. A
    // space draws nothing and only advances.
    glTranslatef(m.cellIncX, m.cellIncY, 0);
    glEndList();
  }

  platformHeapFree(c.points);
  platformHeapFree(c.starts);
  if (tess) gluDeleteTess(tess);
  closeFace(f);
  return ok;
}
