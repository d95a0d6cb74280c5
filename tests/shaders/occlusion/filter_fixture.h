// filter_fixture.h — host images, their upload as input textures, and one run of a built-in
// full-screen program over a small float target, for the tests of the occlusion and
// reflection filters.
#pragma once

#include <GL/gl.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <initializer_list>
#include <vector>

using Texel = std::array<float, 4>;

// RGBA floats, row 0 at the bottom as GL stores them.
struct Image {
  int width = 0, height = 0;
  std::vector<Texel> texels;

  Image(int width, int height, Texel fill = {0, 0, 0, 0});
  Texel& at(int x, int y);
  const Texel& at(int x, int y) const;
  // The texel a clamped texelFetch returns.
  const Texel& clamped(int x, int y) const;
  // The texel of a coordinate under GL_MIRRORED_REPEAT, as the pass targets wrap.
  const Texel& mirrored(int x, int y) const;
};

// What texture() returns with linear filtering and mirrored wrapping, at uv.
Texel sampleBilinear(const Image& image, double u, double v);

// A GL_RGBA32F texture of the image, with the filters and wrapping of a pass target (linear,
// mirrored repeat). With extra levels, level k holds levels[k - 1] and the minification is
// trilinear, as the glossy pyramid leaves its textures.
GLuint uploadImage(const Image& image, const std::vector<Image>& levels = {});

// Draws the program (already current, with its uniforms set) over a width x height target of
// outputCount GL_RGBA32F textures with the inputs on texture units 0, 1, 2 …, and reads the
// outputs back.
std::vector<Image> runFullScreen(int program, const std::vector<GLuint>& inputs, int width, int height,
                                 int outputCount = 1);

// Creates the GL context once and builds the listed built-in programs.
void startFilterTests(std::initializer_list<int> programs);

// glUseProgram of the built-in program, for the uniform calls that follow.
void useBuiltIn(int program);

// Double-precision vectors for the host references.
struct V3 {
  double x, y, z;
};
inline V3 operator+(V3 a, V3 b) { return {a.x + b.x, a.y + b.y, a.z + b.z}; }
inline V3 operator-(V3 a, V3 b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }
inline V3 operator*(double s, V3 a) { return {s * a.x, s * a.y, s * a.z}; }
inline double dot(V3 a, V3 b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
inline double length(V3 a) { return std::sqrt(dot(a, a)); }
inline V3 normalize(V3 a) { return (1 / length(a)) * a; }
inline V3 cross(V3 a, V3 b) { return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x}; }
inline double clamp01(double x) { return std::clamp(x, 0.0, 1.0); }

// Deterministic values in 0..1 for test images.
float hashUnit(int x, int y, int salt);
