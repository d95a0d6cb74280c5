// picture_stats.cpp — the luma figures of a picture and the area resampling they use.
#include "tools/show_render/picture_stats.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace {

// Turns the RGBA bytes of a picture into brightness figures and formats them as text.
// measurePicture takes mean, spread and clipped share from the full-size luma, then shrinks that
// luma to a fixed grid, blurs it and averages how far the two differ. Shrinking and blurring both
// run as two one-dimensional passes, along rows and then along columns. The functions share no
// mutable state, so a result depends on the arguments alone.
constexpr double lumaRed = 0.2126, lumaGreen = 0.7152, lumaBlue = 0.0722;
constexpr double clippedLuma = 0.98;

// The weights of source cells [0, count) covering output cell i of toCount cells over the same
// span: the overlap of [i, i + 1) x (count / toCount) with each cell, over the output cell's span.
struct Coverage {
  // weights[j] belongs to source cell first + j, so the list must stay free of gaps.
  int first = 0;
  std::vector<double> weights;
};

// Shrinking 3 cells to 2 gives a step of 1.5: output 0 takes cells 0 and 1 with weights 0.667 and
// 0.333, output 1 takes cells 1 and 2 with 0.333 and 0.667. toCount must be above zero.
std::vector<Coverage> coverages(int count, int toCount) {
  std::vector<Coverage> out(static_cast<size_t>(toCount));
  double step = static_cast<double>(count) / toCount;
  for (int i = 0; i < toCount; ++i) {
    double from = i * step, to = (i + 1) * step;
    int first = static_cast<int>(std::floor(from));
    // The ceiling less one leaves out a cell that starts exactly at the end of the span; the
    // minimum keeps a rounded-up end inside the source.
    int last = std::min(count - 1, static_cast<int>(std::ceil(to)) - 1);
    Coverage& c = out[static_cast<size_t>(i)];
    c.first = first;
    for (int s = first; s <= last; ++s) {
      double overlap = std::min(to, s + 1.0) - std::max(from, static_cast<double>(s));
      // A cell that rounding leaves without overlap still gets a zero, which keeps the later
      // weights in step with their cells.
      c.weights.push_back(overlap > 0 ? overlap / step : 0.0);
    }
  }
  return out;
}

// One pass of the separable Gaussian along rows (horizontal) or columns, edges held.
std::vector<double> gaussianPass(const std::vector<double>& values, int width, int height, bool horizontal,
                                 const std::vector<double>& kernel) {
  std::vector<double> out(values.size());
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      double sum = 0;
      for (int k = -detailRadius; k <= detailRadius; ++k) {
        // Taps beyond an edge repeat the edge pixel, so the full kernel weight applies at the
        // border too.
        int sx = horizontal ? std::clamp(x + k, 0, width - 1) : x;
        int sy = horizontal ? y : std::clamp(y + k, 0, height - 1);
        sum += kernel[static_cast<size_t>(k + detailRadius)] * values[static_cast<size_t>(sy) * width + sx];
      }
      out[static_cast<size_t>(y) * width + x] = sum;
    }
  }
  return out;
}

}  // namespace

std::vector<double> resampleByArea(const std::vector<double>& values, int width, int height, int toWidth,
                                   int toHeight) {
  // Rows are narrowed first, so across is toWidth wide but still height tall, and the second pass
  // must step through it by toWidth.
  std::vector<Coverage> columns = coverages(width, toWidth), rows = coverages(height, toHeight);
  std::vector<double> across(static_cast<size_t>(toWidth) * height);
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < toWidth; ++x) {
      const Coverage& c = columns[static_cast<size_t>(x)];
      double sum = 0;
      for (size_t j = 0; j < c.weights.size(); ++j)
        sum += c.weights[j] * values[static_cast<size_t>(y) * width + c.first + static_cast<int>(j)];
      across[static_cast<size_t>(y) * toWidth + x] = sum;
    }
  }
  std::vector<double> out(static_cast<size_t>(toWidth) * toHeight);
  for (int y = 0; y < toHeight; ++y) {
    const Coverage& c = rows[static_cast<size_t>(y)];
    for (int x = 0; x < toWidth; ++x) {
      double sum = 0;
      for (size_t j = 0; j < c.weights.size(); ++j)
        sum += c.weights[j] * across[static_cast<size_t>(c.first + static_cast<int>(j)) * toWidth + x];
      out[static_cast<size_t>(y) * toWidth + x] = sum;
    }
  }
  return out;
}

PictureStats measurePicture(int width, int height, const std::vector<uint8_t>& rgba) {
  PictureStats stats;
  size_t count = static_cast<size_t>(width) * height;
  // An empty picture or a short buffer yields the default zeros, which also avoids dividing by a
  // zero count.
  if (count == 0 || rgba.size() < count * 4) return stats;
  std::vector<double> luma(count);
  double sum = 0;
  size_t clipped = 0;
  for (size_t i = 0; i < count; ++i) {
    const uint8_t* p = &rgba[i * 4];
    double l = (lumaRed * p[0] + lumaGreen * p[1] + lumaBlue * p[2]) / 255.0;
    luma[i] = l;
    sum += l;
    // Grey 250 gives 0.9804 and counts; grey 249 gives 0.9765 and does not.
    clipped += l >= clippedLuma ? 1 : 0;
  }
  stats.meanLuma = sum / static_cast<double>(count);
  double squares = 0;
  for (double l : luma) squares += (l - stats.meanLuma) * (l - stats.meanLuma);
  stats.contrast = std::sqrt(squares / static_cast<double>(count));
  stats.clipped = static_cast<double>(clipped) / static_cast<double>(count);

  std::vector<double> small = resampleByArea(luma, width, height, detailWidth, detailHeight);
  std::vector<double> kernel(2 * detailRadius + 1);
  double total = 0;
  for (int k = -detailRadius; k <= detailRadius; ++k) {
    double w = std::exp(-k * k / (2 * detailSigma * detailSigma));
    kernel[static_cast<size_t>(k + detailRadius)] = w;
    total += w;
  }
  // With weights summing to 1, a flat area blurs to itself and adds nothing to the detail.
  for (double& w : kernel) w /= total;
  std::vector<double> blurred = gaussianPass(gaussianPass(small, detailWidth, detailHeight, true, kernel),
                                             detailWidth, detailHeight, false, kernel);
  double difference = 0;
  // Absolute values keep the bright and dark sides of an edge from cancelling out.
  for (size_t i = 0; i < small.size(); ++i) difference += std::fabs(small[i] - blurred[i]);
  stats.detail = 1000.0 * difference / static_cast<double>(small.size());
  return stats;
}

std::string describeStats(const PictureStats& stats) {
  char text[128];
  std::snprintf(text, sizeof text, "mean luma %.3f, contrast %.3f, clipped %.2f %%, detail %.2f",
                stats.meanLuma, stats.contrast, 100.0 * stats.clipped, stats.detail);
  return text;
}

const char* const statsCsvHeader = "frame,beat,mean_luma,contrast,clipped_share,detail";

std::string statsCsvRow(int64_t number, double beat, const PictureStats& stats) {
  char text[160];
  // The values must follow the column order of statsCsvHeader. The beat is narrowed to float and
  // printed with nine digits, as the frame listing does, so 0.1 reads 0.100000001 in both.
  std::snprintf(text, sizeof text, "%lld,%.9g,%.6f,%.6f,%.6f,%.4f", static_cast<long long>(number),
                static_cast<double>(static_cast<float>(beat)), stats.meanLuma, stats.contrast, stats.clipped,
                stats.detail);
  return text;
}
