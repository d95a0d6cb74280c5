// picture_stats_test.cpp — the figures of --stats on small synthetic pictures whose figures are
// known from their construction.
#include "tools/show_render/picture_stats.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <vector>

namespace {

using Shade = std::function<void(int x, int y, uint8_t* rgb)>;

std::vector<uint8_t> picture(int width, int height, const Shade& shade) {
  std::vector<uint8_t> rgba(static_cast<size_t>(width) * height * 4, 255);
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) shade(x, y, &rgba[(static_cast<size_t>(y) * width + x) * 4]);
  return rgba;
}

void grey(uint8_t* rgb, uint8_t level) { rgb[0] = rgb[1] = rgb[2] = level; }

// Black left of column edge, white from it on.
Shade stepAt(int edge) {
  return [edge](int x, int, uint8_t* rgb) { grey(rgb, x < edge ? 0 : 255); };
}

// The sum of |L - G(L)| along a row across a sharp edge from 0 to 1 between two pixels is the
// mean absolute offset of G's taps (the Gaussian sampled at whole pixels out to 5 and
// normalised), close to the continuous sigma sqrt(2 / pi); a full-height edge shares it over
// the 640 columns.
double meanTapOffset() {
  double weighted = 0, total = 0;
  for (int k = -5; k <= 5; ++k) {
    double w = std::exp(-k * k / (2 * 1.5 * 1.5));
    weighted += std::abs(k) * w;
    total += w;
  }
  return weighted / total;
}
const double stepDetail = 1000.0 * meanTapOffset() / 640;

}  // namespace

// Flat pictures of one colour: the mean is that colour's luma with Rec. 709 weights, nothing
// varies, and only luma from 0.98 up counts as clipped.
TEST(PictureStats, AFlatPictureHasItsColoursLumaAndNoContrastOrDetail) {
  struct Case {
    uint8_t r, g, b;
    double luma;
    double clipped;
  };
  const Case cases[] = {
      {0, 0, 0, 0.0, 0},
      {255, 255, 255, 1.0, 1},
      {255, 0, 0, 0.2126, 0},
      {0, 255, 0, 0.7152, 0},
      {0, 0, 255, 0.0722, 0},
      {250, 250, 250, 250 / 255.0, 1},
      {249, 249, 249, 249 / 255.0, 0},
      {128, 64, 32, (0.2126 * 128 + 0.7152 * 64 + 0.0722 * 32) / 255, 0},
  };
  for (const Case& c : cases) {
    std::vector<uint8_t> rgba = picture(64, 36, [&](int, int, uint8_t* rgb) {
      rgb[0] = c.r;
      rgb[1] = c.g;
      rgb[2] = c.b;
    });
    PictureStats stats = measurePicture(64, 36, rgba);
    SCOPED_TRACE(testing::Message() << int(c.r) << " " << int(c.g) << " " << int(c.b));
    EXPECT_NEAR(stats.meanLuma, c.luma, 1e-9);
    EXPECT_NEAR(stats.contrast, 0.0, 1e-9);
    EXPECT_EQ(stats.clipped, c.clipped);
    EXPECT_NEAR(stats.detail, 0.0, 1e-9);
  }
}

// A quarter of the pixels white, the rest black: mean 1/4, standard deviation sqrt(3) / 4,
// a quarter clipped.
TEST(PictureStats, MeanContrastAndClippedShareOfAQuarterWhitePicture) {
  std::vector<uint8_t> rgba =
      picture(64, 36, [](int x, int, uint8_t* rgb) { grey(rgb, x % 4 == 0 ? 255 : 0); });
  PictureStats stats = measurePicture(64, 36, rgba);
  EXPECT_NEAR(stats.meanLuma, 0.25, 1e-9);
  EXPECT_NEAR(stats.contrast, std::sqrt(3.0) / 4, 1e-9);
  EXPECT_NEAR(stats.clipped, 0.25, 1e-9);
}

// One sharp vertical edge gives the same detail at any size whose resampling to 640 x 360 keeps
// it sharp (the show's 1280 x 720, 640 x 360 itself, 320 x 180 doubled), while pixel-level
// stripes that the resampling averages away give none: detail counts edges seen at 640 x 360.
TEST(PictureStats, DetailOfOneSharpEdgeIsTheGaussiansMeanOffsetAtAnySize) {
  EXPECT_NEAR(meanTapOffset(), 1.5 * std::sqrt(2.0 / 3.14159265358979), 0.05);
  struct Case {
    int width, height;
  };
  for (Case c : {Case{1280, 720}, Case{640, 360}, Case{320, 180}}) {
    SCOPED_TRACE(testing::Message() << c.width << "x" << c.height);
    PictureStats stats = measurePicture(c.width, c.height, picture(c.width, c.height, stepAt(c.width / 2)));
    EXPECT_NEAR(stats.meanLuma, 0.5, 1e-9);
    EXPECT_NEAR(stats.contrast, 0.5, 1e-9);
    EXPECT_NEAR(stats.detail, stepDetail, 0.01 * stepDetail);
  }
  // Two edges have twice the detail of one, and the edge's height in levels scales it.
  PictureStats two = measurePicture(1280, 720, picture(1280, 720, [](int x, int, uint8_t* rgb) {
                                      grey(rgb, x >= 320 && x < 960 ? 255 : 0);
                                    }));
  EXPECT_NEAR(two.detail, 2 * stepDetail, 0.02 * stepDetail);
  PictureStats faint = measurePicture(
      1280, 720, picture(1280, 720, [](int x, int, uint8_t* rgb) { grey(rgb, x < 640 ? 100 : 151); }));
  EXPECT_NEAR(faint.detail, stepDetail * 51 / 255, 0.01 * stepDetail);
  PictureStats stripes = measurePicture(
      1280, 720, picture(1280, 720, [](int x, int, uint8_t* rgb) { grey(rgb, x % 2 ? 255 : 0); }));
  EXPECT_NEAR(stripes.contrast, 0.5, 1e-9);
  EXPECT_NEAR(stripes.detail, 0.0, 1e-9);
}

// An edge the picture itself blurs has less detail than a sharp one: a ramp 16 pixels wide at
// 640 x 360 leaves a small fraction of it.
TEST(PictureStats, ABlurredEdgeHasLessDetailThanASharpOne) {
  PictureStats ramp = measurePicture(640, 360, picture(640, 360, [](int x, int, uint8_t* rgb) {
                                       grey(rgb, static_cast<uint8_t>(std::clamp((x - 312) * 16, 0, 255)));
                                     }));
  EXPECT_LT(ramp.detail, 0.2 * stepDetail);
  EXPECT_GT(ramp.detail, 0.0);
}

// Area resampling: each value is the covered mean, partly covered values weighed by their part.
TEST(PictureStats, AreaResamplingAveragesWhatEachOutputValueCovers) {
  // 3 x 1 to 2 x 1: the middle value is shared half and half.
  std::vector<double> out = resampleByArea({0, 3, 6}, 3, 1, 2, 1);
  ASSERT_EQ(out.size(), 2u);
  EXPECT_NEAR(out[0], (0 * 1.0 + 3 * 0.5) / 1.5, 1e-12);
  EXPECT_NEAR(out[1], (3 * 0.5 + 6 * 1.0) / 1.5, 1e-12);
  // 2 x 2 to 1 x 1: the mean; 1 x 1 to 2 x 2: the value repeated.
  EXPECT_NEAR(resampleByArea({1, 2, 3, 6}, 2, 2, 1, 1)[0], 3.0, 1e-12);
  std::vector<double> up = resampleByArea({5}, 1, 1, 2, 2);
  for (double v : up) EXPECT_NEAR(v, 5.0, 1e-12);
}

// The line and the CSV row carry the figures as the README documents them.
TEST(PictureStats, LineAndCsvRowCarryTheFigures) {
  PictureStats stats{.meanLuma = 0.4312, .contrast = 0.1523, .clipped = 0.001, .detail = 5.626};
  EXPECT_EQ(describeStats(stats), "mean luma 0.431, contrast 0.152, clipped 0.10 %, detail 5.63");
  EXPECT_STREQ(statsCsvHeader, "frame,beat,mean_luma,contrast,clipped_share,detail");
  EXPECT_EQ(statsCsvRow(3, 17.5, stats), "3,17.5,0.431200,0.152300,0.001000,5.6260");
}
