// picture_stats.h — exposure, contrast, clipping and detail figures of a rendered picture.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

// The figures of one picture, all from its luma (Rec. 709 weights on the encoded 8-bit values,
// scaled to 0-1).
struct PictureStats {
  double meanLuma = 0;  // mean luma over every pixel
  double contrast = 0;  // standard deviation of the luma over every pixel (of the population)
  double clipped = 0;   // share of the pixels whose luma is 0.98 or more, 0-1
  // 1000 x the mean |L - G(L)| with L the luma area-resampled to 640 x 360 and G a Gaussian of
  // 1.5 pixels there: how much of the picture is edges a viewer can resolve.
  double detail = 0;
};

// The size the detail figure is measured at, whatever the picture's own size.
constexpr int detailWidth = 640, detailHeight = 360;
// The Gaussian the detail figure subtracts, in pixels of the detail size, and where its
// kernel is cut off (the weights of taps -5 to 5 are normalised to sum to 1).
constexpr double detailSigma = 1.5;
constexpr int detailRadius = 5;

// Figures of width x height RGBA8 pixels (alpha ignored; row order does not matter for any of
// them but detail, which takes the rows as they come).
PictureStats measurePicture(int width, int height, const std::vector<uint8_t>& rgba);

// The area average of a width x height grid of values at another size: each output value is
// the mean of the source it covers, partly covered source values weighed by the part covered.
std::vector<double> resampleByArea(const std::vector<double>& values, int width, int height, int toWidth,
                                   int toHeight);

// "mean luma 0.431, contrast 0.152, clipped 0.10 %, detail 5.62".
std::string describeStats(const PictureStats& stats);

// The header and one row of the CSV file of --stats.
extern const char* const statsCsvHeader;
std::string statsCsvRow(int64_t number, double beat, const PictureStats& stats);
