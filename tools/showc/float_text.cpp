// float_text.cpp — the shortest exact decimal text of a float.
#include "tools/showc/float_text.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

bool sameBits(float a, float b) { return std::memcmp(&a, &b, sizeof a) == 0; }

}  // namespace

std::string floatText(float value) {
  char text[64];
  // Plain decimals read best; exponents only for magnitudes where they are shorter.
  if (std::fabs(value) >= 1e-4f && std::fabs(value) < 1e9f) {
    for (int digits = 0; digits <= 12; ++digits) {
      std::snprintf(text, sizeof text, "%.*f", digits, static_cast<double>(value));
      if (sameBits(std::strtof(text, nullptr), value)) return text;
    }
  }
  if (value == 0.0f) return std::signbit(value) ? "-0" : "0";
  for (int digits = 1; digits <= 9; ++digits) {
    std::snprintf(text, sizeof text, "%.*g", digits, static_cast<double>(value));
    if (sameBits(std::strtof(text, nullptr), value)) return text;
  }
  std::snprintf(text, sizeof text, "%.9g", static_cast<double>(value));
  return text;
}
