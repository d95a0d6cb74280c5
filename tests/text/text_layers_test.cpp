// text_layers_test.cpp — text layers rendered into the array texture: empty layers, the
// character-position, fill and outline channels, row order, the signed distance, the texture's
// form, and the state and loading frames the build leaves.
#include "text/text_layers.h"

#include <GL/gl.h>
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <string>
#include <vector>

#include "core/memory.h"
#include "data/text_layer_table.h"
#include "engine/engine.h"
#include "shell/gl_functions.h"
#include "shell/loading_screen.h"
#include "shell/outline_font.h"
#include "tests/support/gl_test_context.h"
#include "tests/text/text_test_programs.h"
#include "text/distance_transform.h"

namespace {

// Builds a small set of text layers in a real GL context, reads the finished array texture back as
// floats and checks its channels pixel by pixel. The main fixture runs the build once and keeps
// the pixels and the GL state found right after it, so its tests only read that shared result. The
// remaining tests reset the engine's layer list and run their own builds, registrations or
// deliberate failures. Since the engine, its layer list and the load counter are shared across the
// process, each test resets or samples what it depends on before acting.
constexpr int size = textLayerSize;
// One twelfth of the 1280-pixel layer, so twelve lines fill its height. It turns font metrics,
// which are in ems, into pixels.
constexpr float unitsPerEm = 106.666664f;

// clang-format off
const TextLayer testLayers[] = {
    // lines 0 to 11                                                          distanceField
    {{"", "", "", "", "", "", "", "", "", "", "", ""},                          0},
    {{"", "", "HOLE", "", "", "I", "", "", "", "", "", ""},                    0},
    {{nullptr, "", "", "", "", "I", "", "", "", "", "", ""},                   0x100 | 1},
};
// clang-format on

struct Rgba {
  float r, g, b, a;
};

// What the build leaves, gathered once per test process.
struct Built {
  // Four floats per pixel, so the three layers take 3 * 1280 * 1280 * 16 bytes, about 79 MB; hence
  // one copy for the suite.
  std::vector<Rgba> layers;  // every layer, bottom row first
  GLuint texture = 0;
  GLint viewport[4] = {};
  uint32_t loadStepsTaken = 0;
  GLint internalFormat = 0, width = 0, height = 0, depth = 0;
  GLint minFilter = 0, magFilter = 0, wrapS = 0, wrapT = 0;
  bool texture2DEnabled = false;
  GLfloat projection[16] = {}, modelview[16] = {}, colour[4] = {};
  GLint matrixMode = 0;
};

// Null until SetUpTestSuite of TextLayersTest has run, so tests outside that fixture must not
// touch it.
Built* built = nullptr;

// Callable before every build: the context comes first because fonts and programs are GL objects,
// and fonts already made are recognised by their non-zero list base.
void prepareContext() {
  createTestGlContext(64, 64);
  if (layerFillFont.listBase == 0) createFonts();
  buildTextLayerPrograms();
  firstLoadingFrame = false;
  loadingTotal = 1000000;  // no closing pause
}

class TextLayersTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    prepareContext();
    built = new Built;
    // Earlier tests may have registered layers in the same engine; leftovers would shift the layer
    // indices that at() is given.
    engine().textLayers.reset();
    for (const TextLayer& layer : testLayers) addTextLayer(&layer);
    // Values that match neither the 64 x 64 context nor a 1280-pixel layer, so a viewport the
    // build failed to restore cannot pass unnoticed.
    glViewport(3, 5, 40, 30);
    // Other tests in the process advance the counter too, so only the difference counts.
    uint32_t before = loadStep;
    buildTextLayers();
    built->loadStepsTaken = loadStep - before;
    // State is queried before this function binds anything itself; moved below the texture calls,
    // the queries could report the fixture's own changes.
    glGetIntegerv(GL_VIEWPORT, built->viewport);
    built->texture2DEnabled = glIsEnabled(GL_TEXTURE_2D);
    glGetFloatv(GL_PROJECTION_MATRIX, built->projection);
    glGetFloatv(GL_MODELVIEW_MATRIX, built->modelview);
    glGetFloatv(GL_CURRENT_COLOR, built->colour);
    glGetIntegerv(GL_MATRIX_MODE, &built->matrixMode);

    built->texture = engine().textLayerTexture;
    glBindTexture(GL_TEXTURE_2D_ARRAY, built->texture);
    glGetTexLevelParameteriv(GL_TEXTURE_2D_ARRAY, 0, GL_TEXTURE_INTERNAL_FORMAT, &built->internalFormat);
    glGetTexLevelParameteriv(GL_TEXTURE_2D_ARRAY, 0, GL_TEXTURE_WIDTH, &built->width);
    glGetTexLevelParameteriv(GL_TEXTURE_2D_ARRAY, 0, GL_TEXTURE_HEIGHT, &built->height);
    glGetTexLevelParameteriv(GL_TEXTURE_2D_ARRAY, 0, GL_TEXTURE_DEPTH, &built->depth);
    glGetTexParameteriv(GL_TEXTURE_2D_ARRAY, GL_TEXTURE_MIN_FILTER, &built->minFilter);
    glGetTexParameteriv(GL_TEXTURE_2D_ARRAY, GL_TEXTURE_MAG_FILTER, &built->magFilter);
    glGetTexParameteriv(GL_TEXTURE_2D_ARRAY, GL_TEXTURE_WRAP_S, &built->wrapS);
    glGetTexParameteriv(GL_TEXTURE_2D_ARRAY, GL_TEXTURE_WRAP_T, &built->wrapT);
    int count = static_cast<int>(sizeof testLayers / sizeof testLayers[0]);
    // Must come before the read-back, which writes straight into this memory and knows nothing of
    // its size.
    built->layers.resize(static_cast<size_t>(size) * size * count);
    // Rows without padding, as the index arithmetic in at() assumes.
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glGetTexImage(GL_TEXTURE_2D_ARRAY, 0, GL_RGBA, GL_FLOAT, built->layers.data());
    glBindTexture(GL_TEXTURE_2D_ARRAY, 0);
  }

  // Row 0 is the bottom of the layer, as GL returns it. Nothing is bounds-checked, so callers keep
  // x and row within 0 to 1279.
  static const Rgba& at(int layer, int x, int row) {
    return built->layers[(static_cast<size_t>(layer) * size + row) * size + x];
  }
  // The rows of line i's band: line 0 at the top, which is the last rows read back.
  static int bandTop(int line) { return size - static_cast<int>(std::floor(line * unitsPerEm)); }
  static int bandBottom(int line) { return size - static_cast<int>(std::ceil((line + 1) * unitsPerEm)); }
};

TEST_F(TextLayersTest, TheArrayTextureHasOneFloatLayerPerEntry) {
  ASSERT_NE(built->texture, 0u);
  EXPECT_EQ(built->internalFormat, GL_RGBA32F);
  // Literal numbers, so a change of textLayerSize fails here, while the rest of the fixture would
  // simply follow it.
  EXPECT_EQ(built->width, 1280);
  EXPECT_EQ(built->height, 1280);
  EXPECT_EQ(built->depth, 3);
  EXPECT_EQ(built->minFilter, GL_LINEAR);
  EXPECT_EQ(built->magFilter, GL_LINEAR);
  EXPECT_EQ(built->wrapS, GL_CLAMP_TO_EDGE);
  EXPECT_EQ(built->wrapT, GL_REPEAT);
}

TEST_F(TextLayersTest, TheBuildDrawsOneLoadingFramePerLayerAndLeavesItsState) {
  // One step for each entry of testLayers, the empty one included.
  EXPECT_EQ(built->loadStepsTaken, 3u);
  EXPECT_EQ(built->viewport[0], 3);
  EXPECT_EQ(built->viewport[1], 5);
  EXPECT_EQ(built->viewport[2], 40);
  EXPECT_EQ(built->viewport[3], 30);
  EXPECT_TRUE(built->texture2DEnabled);
  EXPECT_EQ(built->matrixMode, GL_MODELVIEW);
  for (int i = 0; i < 16; ++i) {
    // In a flat 4 x 4 matrix the diagonal sits at indices 0, 5, 10 and 15, the multiples of 5.
    float identity = i % 5 == 0 ? 1.0f : 0.0f;
    EXPECT_EQ(built->projection[i], identity) << i;
    EXPECT_EQ(built->modelview[i], identity) << i;
  }
  for (int i = 0; i < 4; ++i) EXPECT_EQ(built->colour[i], 1.0f);
}

TEST_F(TextLayersTest, AnEmptyLayerIsBlackWithOpaqueAlpha) {
  // Mismatches are counted and judged once, since an expectation per pixel could print 1.6 million
  // failures.
  int wrong = 0;
  for (int row = 0; row < size; ++row)
    for (int x = 0; x < size; ++x) {
      const Rgba& p = at(0, x, row);
      if (std::abs(p.r) > 1e-3 || std::abs(p.g) > 1e-3 || std::abs(p.b) > 1e-3 || std::abs(p.a - 1) > 1e-3)
        wrong += 1;
    }
  EXPECT_EQ(wrong, 0);
}

TEST_F(TextLayersTest, LinesLieInTheirBandsWithLineZeroAtTheTop) {
  int inkOutsideBands = 0, inkInLine2 = 0, inkInLine5 = 0;
  for (int row = 0; row < size; ++row)
    for (int x = 0; x < size; ++x) {
      if (at(1, x, row).r < 0.5f) continue;
      // Capitals stand on the baseline 80 units below the top of the band; round letters
      // overshoot it by a few units.
      if (row < bandTop(2) && row >= bandTop(2) - 84)
        inkInLine2 += 1;
      else if (row < bandTop(5) && row >= bandTop(5) - 84)
        inkInLine5 += 1;
      else
        inkOutsideBands += 1;
    }
  // The minimum counts keep a blank layer from passing on the strength of having no stray ink.
  EXPECT_GT(inkInLine2, 2000);
  EXPECT_GT(inkInLine5, 500);
  EXPECT_EQ(inkOutsideBands, 0);
}

TEST_F(TextLayersTest, EachCharacterCarriesItsPlaceInTheLineInBlue) {
  struct Case {
    int line;
    const char* text;
  };
  // Blue is (k + 1) / (n + 1) for character k of n: 0.5 for the lone "I", and 0.2, 0.4, 0.6 and
  // 0.8 for "HOLE". It therefore never reaches 0 or 1.
  for (const Case& c : {Case{5, "I"}, Case{2, "HOLE"}}) {
    int n = static_cast<int>(std::string(c.text).size());
    // The line's width in ems is needed before any character can be placed, because lines are
    // centred on x = 640. The cast to unsigned char keeps the metrics index from going negative.
    float width = 0;
    for (int k = 0; k < n; ++k)
      width += layerFillFont.glyphMetrics[static_cast<unsigned char>(c.text[k])].cellIncX;
    float pen = 0;
    for (int k = 0; k < n; ++k) {
      float advance = layerFillFont.glyphMetrics[static_cast<unsigned char>(c.text[k])].cellIncX;
      // A single character with an advance of 0.3 em, for example, would span 640 - 16 to 640 +
      // 16, columns 624 to 655.
      int left = static_cast<int>(640 + (pen - 0.5f * width) * unitsPerEm);
      int right = static_cast<int>(640 + (pen + advance - 0.5f * width) * unitsPerEm);
      pen += advance;
      float expected = float(k + 1) / float(n + 1);
      int inside = 0, wrong = 0;
      for (int row = bandBottom(c.line); row < bandTop(c.line); ++row)
        for (int x = left; x < right; ++x) {
          const Rgba& p = at(1, x, row);
          if (p.r < 0.999f) continue;  // well inside the glyph, clear of its neighbours
          inside += 1;
          if (std::abs(p.b - expected) > 0.01f) wrong += 1;
        }
      // Without a minimum of solid pixels, a missing character would count no wrong ones and pass.
      EXPECT_GT(inside, 100) << c.text << " character " << k;
      EXPECT_EQ(wrong, 0) << c.text << " character " << k << ": blue " << expected;
    }
  }
}

TEST_F(TextLayersTest, FillCoversTheGlyphAndTheOutlineBandItsRim) {
  // Across the stem of the "I" on line 5, halfway up the capitals.
  int row = bandTop(5) - 80 + 36;
  // The chosen row is 747 - 80 + 36 = 703, which crosses only the stem. Both stay -1 if no fill is
  // found.
  int firstFill = -1, lastFill = -1;
  for (int x = 560; x < 720; ++x)
    if (at(1, x, row).r >= 0.5f) {
      if (firstFill < 0) firstFill = x;
      lastFill = x;
    }
  // Stops here when there is no stem, since the later samples are taken relative to these edges.
  ASSERT_GT(firstFill, 600);
  ASSERT_LT(lastFill, 680);
  int centre = (firstFill + lastFill) / 2;
  EXPECT_GT(at(1, centre, row).r, 0.999f);
  EXPECT_LT(at(1, centre, row).g, 0.1f) << "the band follows the rim, not the whole stem";
  // Searches seven pixels around the edge, because the brightest outline pixel need not fall
  // exactly where fill crosses one half.
  auto bandPeak = [&](int edge) {
    float peak = 0;
    for (int x = edge - 3; x <= edge + 3; ++x) peak = std::max(peak, at(1, x, row).g);
    return peak;
  };
  // The band is nine one-pixel outlines a unit (4 drawing pixels) apart; the reductions
  // average them to about one half.
  EXPECT_GT(bandPeak(firstFill), 0.4f);
  EXPECT_GT(bandPeak(lastFill), 0.4f);
  // Away from the rim, both channels are empty.
  for (int x : {firstFill - 12, lastFill + 12}) {
    EXPECT_LT(at(1, x, row).r, 1e-3);
    EXPECT_LT(at(1, x, row).g, 1e-3);
    EXPECT_LT(at(1, x, row).b, 1e-3);
  }
  // Every band pixel lies within a few pixels of the fill's edge.
  int stray = 0;
  for (int r = bandBottom(5); r < bandTop(5); ++r)
    for (int x = 560; x < 720; ++x) {
      if (at(1, x, r).g < 0.25f) continue;
      // An edge is near if some pixel in the 9 x 9 square around this one lies on the other side
      // of the half-fill threshold.
      bool nearEdge = false;
      for (int dy = -4; dy <= 4 && !nearEdge; ++dy)
        for (int dx = -4; dx <= 4 && !nearEdge; ++dx)
          nearEdge = (at(1, x + dx, r + dy).r >= 0.5f) != (at(1, x, r).r >= 0.5f);
      if (!nearEdge) stray += 1;
    }
  EXPECT_EQ(stray, 0);
}

TEST_F(TextLayersTest, DistanceFieldIsTheSignedDistanceToTheGlyphEdges) {
  // Reference: distances at this resolution to the fill edge, scaled by the largest outside one.
  std::vector<float> outside(static_cast<size_t>(size) * size), inside(outside.size());
  // Each grid holds 0 at its targets and a huge value elsewhere. The transform replaces these in
  // place with squared distances to the nearest target, hence the square roots below.
  for (int i = 0; i < size * size; ++i) {
    bool ink = built->layers[static_cast<size_t>(2) * size * size + i].r >= 0.5f;
    outside[i] = ink ? 0.0f : 1e20f;
    inside[i] = ink ? 1e20f : 0.0f;
  }
  distanceTransform2D(outside.data(), size, size);
  distanceTransform2D(inside.data(), size, size);
  float largest = 0;
  for (float d : outside) largest = std::max(largest, std::sqrt(d));
  int checked = 0, wrong = 0, negativeInside = 0, insideCount = 0;
  // The outer 10 pixels are left out, which leaves 1260 * 1260 = 1,587,600 to visit.
  for (int row = 10; row < size - 10; ++row)
    for (int x = 10; x < size - 10; ++x) {
      int i = row * size + x;
      float a = at(2, x, row).a;
      float dOut = std::sqrt(outside[i]), dIn = std::sqrt(inside[i]);
      // Pixels close to the edge are skipped, as this reference knows the edge only to a whole
      // pixel. Alpha is positive outside and negative inside, both scaled by the same largest
      // distance: with 900 as the largest, 450 pixels outside gives 0.5 and 4.5 inside gives
      // -0.005.
      if (dOut > 4) {
        checked += 1;
        if (std::abs(a - dOut / largest) > 0.01f) wrong += 1;
      } else if (dIn > 3) {
        insideCount += 1;
        if (a < 0 && std::abs(a + dIn / largest) < 0.01f) negativeInside += 1;
      }
    }
  EXPECT_GT(checked, 1000000);
  EXPECT_EQ(wrong, 0);
  EXPECT_GT(insideCount, 100);
  EXPECT_EQ(negativeInside, insideCount);
  // The other channels are those of the same glyph without a distance field.
  for (int row = bandBottom(5); row < bandTop(5); ++row)
    for (int x = 560; x < 720; ++x) {
      // An assertion, so the first mismatch ends the test instead of reporting thousands.
      ASSERT_NEAR(at(2, x, row).r, at(1, x, row).r, 2e-3) << x << ", " << row;
      ASSERT_NEAR(at(2, x, row).g, at(1, x, row).g, 2e-3) << x << ", " << row;
    }
}

TEST(TextLayersWithoutEntries, LeaveNoTextureAndTouchNothing) {
  prepareContext();
  engine().textLayers.reset();
  // An earlier build may have left a handle here; cleared, a non-zero value afterwards can only
  // come from this build.
  engine().textLayerTexture = 0;
  glViewport(1, 2, 30, 40);
  uint32_t before = loadStep;
  buildTextLayers();
  EXPECT_EQ(engine().textLayerTexture, 0u);
  EXPECT_EQ(loadStep, before);
  GLint viewport[4];
  glGetIntegerv(GL_VIEWPORT, viewport);
  EXPECT_EQ(viewport[0], 1);
  EXPECT_EQ(viewport[1], 2);
  EXPECT_EQ(viewport[2], 30);
  EXPECT_EQ(viewport[3], 40);
}

TEST(TextLayersRebuilt, ReplaceTheirTexture) {
  prepareContext();
  engine().textLayers.reset();
  addTextLayer(&testLayers[0]);
  buildTextLayers();
  GLuint first = engine().textLayerTexture;
  ASSERT_NE(first, 0u);
  buildTextLayers();
  EXPECT_NE(engine().textLayerTexture, 0u);
  EXPECT_TRUE(glIsTexture(engine().textLayerTexture));
  // GL may hand a deleted name out again. If the new texture got the same name, it exists rightly
  // and says nothing about the old one.
  if (engine().textLayerTexture != first) {
    EXPECT_FALSE(glIsTexture(first)) << "the old texture is deleted";
  }
}

TEST(BuiltInTextLayers, OneEntryWithOneShortWordOnLineFive) {
  ASSERT_EQ(textLayerTable.count, 1u);
  const TextLayer& entry = textLayerTable.entries[0];
  for (int i = 0; i < textLayerLineCount; ++i) {
    ASSERT_NE(entry.lines[i], nullptr);
    if (i == 5) {
      EXPECT_GT(std::string(entry.lines[i]).size(), 0u);
      EXPECT_LE(std::string(entry.lines[i]).size(), 8u);
    } else {
      EXPECT_STREQ(entry.lines[i], "") << "line " << i;
    }
  }
  // Only the low byte is judged; higher bits may be set.
  EXPECT_EQ(entry.distanceField & 0xFF, 0u);
}

TEST(BuiltInTextLayers, AreRegisteredInTableOrder) {
  engine().textLayers.reset();
  registerTextLayers();
  ASSERT_EQ(textLayerCount(), static_cast<int>(textLayerTable.count));
  // Addresses are compared, not contents: the list points at the entries themselves, so whatever
  // is registered must outlive its use.
  for (uint32_t i = 0; i < textLayerTable.count; ++i)
    EXPECT_EQ(textLayer(static_cast<int>(i)), &textLayerTable.entries[i]);
}

class TextLayersDeathTest : public ::testing::Test {
 protected:
  // In this style the child process starts the test program anew instead of continuing from a
  // fork, which matters when a GL driver may have threads running.
  void SetUp() override { GTEST_FLAG_SET(death_test_style, "threadsafe"); }
};

TEST_F(TextLayersDeathTest, AStagingBufferTheHeapRefusesStopsWithItsSize) {
  // The sanitizer's allocator answers an impossible request with null, as the heap does.
  std::string options = getenv("ASAN_OPTIONS") ? getenv("ASAN_OPTIONS") : "";
  // Takes effect because the child is a fresh start that inherits this environment and reads the
  // options then. Options already given are kept in front.
  setenv("ASAN_OPTIONS", (options + ":allocator_may_return_null=1").c_str(), 1);
  // A layer is 1280 * 1280 * 16 = 26,214,400 bytes; two million of them give the
  // 52,428,800,000,000 in the message.
  EXPECT_EXIT(
      {
        prepareContext();
        engine().textLayers.reset();
        for (int i = 0; i < 2000000; ++i) addTextLayer(&testLayers[0]);
        buildTextLayers();
      },
      ::testing::ExitedWithCode(1), "staging buffer of 2000000 text layers \\(52428800000000 bytes\\)");
}

TEST_F(TextLayersDeathTest, RenderingOutsideTheBuildStops) {
  // Sixteen floats are far too few for a layer, so the call has to stop before it writes any
  // pixels.
  EXPECT_EXIT(
      {
        prepareContext();
        std::vector<float> destination(16);
        renderTextLayer(&testLayers[0], destination.data());
      },
      ::testing::ExitedWithCode(1), "outside buildTextLayers");
}

}  // namespace
