// fluid_programs_gl_test.cpp — the lattice fluid's streaming, walls, collision and starting
// fields, and the counter test, each run by a small driver the way a pass would run them.
#include <GL/gl.h>
#include <GL/glext.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <numeric>
#include <random>
#include <vector>

#include "gpu/render_target.h"
#include "shaders/stage_texts.h"
#include "shell/gl_functions.h"
#include "tests/shaders/gl_buffers.h"
#include "tests/shaders/gl_harness.h"
#include "tests/support/gl_test_context.h"

namespace {

constexpr int fullScreenText = 1, streamText = 0, collideText = 2, counterText = 4;
constexpr int relaxationLocation = 500, modeLocation = 501, wallKindLocation = 502, fieldLocation = 504;
constexpr int widthLocation = 1001, heightLocation = 1002;
// The compute program takes the stream and wall modes, the drawn program the collide and
// initialise modes; both read the mode from the same location.
constexpr int streamMode = 0, collideMode = 1, wallMode = 2, initialiseMode = 3;

// The index is also the place of a value within its cell, so this order must match the programs'.
// Opposite directions are 1 and 2, 3 and 4, 5 and 8, 6 and 7.
const int direction[9][2] = {{0, 0}, {1, 0}, {-1, 0}, {0, 1}, {0, -1}, {1, 1}, {-1, 1}, {1, -1}, {-1, -1}};
// One weight for rest, four for the axes and four for the diagonals, 16 + 4 * 4 + 4 * 1 = 36
// parts, so they sum to 1 and a fluid at rest keeps its density.
const double weight[9] = {16 / 36.0, 4 / 36.0, 4 / 36.0, 4 / 36.0, 4 / 36.0,
                          1 / 36.0,  1 / 36.0, 1 / 36.0, 1 / 36.0};

// The nine results sum to the density and carry the momentum density * (ux, uy). For direction 1
// with density 1.3 and velocity (0.1, -0.05), eu is 0.1 and the value 1.3 * 4/36 * 1.32625, about
// 0.1916.
double equilibrium(int i, double density, double ux, double uy) {
  double eu = direction[i][0] * ux + direction[i][1] * uy;
  return density * weight[i] * (1 + 3 * eu + 4.5 * eu * eu - 1.5 * (ux * ux + uy * uy));
}

// The sum runs in double: the largest lattice has 147456 values, and rounding in float could hide
// or fake a change of mass.
double mass(const std::vector<float>& lattice) {
  return std::accumulate(lattice.begin(), lattice.end(), 0.0, [](double sum, float f) { return sum + f; });
}

// A lattice of width x height cells in two storage buffers, and the programs that run on it.
class LatticeFluid : public testing::Test {
 protected:
  // The context must exist before the programs are built. They are built once and shared by the
  // suite's tests; stream and drawCollide check that the build succeeded.
  static void SetUpTestSuite() {
    createTestGlContext();
    streamProgram = buildTestProgram({{GL_COMPUTE_SHADER, stageTexts[streamText]}});
    collideProgram = buildTestProgram(
        {{GL_VERTEX_SHADER, stageTexts[fullScreenText]}, {GL_FRAGMENT_SHADER, stageTexts[collideText]}});
  }

  // Call this before any other helper, since they all use the size and buffers set here. Both
  // buffers get the same values, which also gives them the same size, as swapping needs.
  void make(int w, int h, const std::vector<float>& values) {
    width = w;
    height = h;
    a = createStorageBuffer(static_cast<GLsizeiptr>(values.size() * sizeof(float)), values.data());
    b = createStorageBuffer(static_cast<GLsizeiptr>(values.size() * sizeof(float)), values.data());
  }

  void TearDown() override {
    gl.glDeleteBuffers(1, &a);
    gl.glDeleteBuffers(1, &b);
  }

  // The current lattice goes to binding 0 and the other to binding 1. A swap changes only the
  // names held here, so each run has to bind again.
  void bindLattice() {
    gl.glBindBufferBase(GL_SHADER_STORAGE_BUFFER, 0, a);
    gl.glBindBufferBase(GL_SHADER_STORAGE_BUFFER, 1, b);
  }

  // Streams A into B, and makes B the current lattice.
  void stream() {
    ASSERT_NE(streamProgram, 0u);
    gl.glUseProgram(streamProgram);
    gl.glUniform1i(modeLocation, streamMode);
    bindLattice();
    // A work group handles 16 x 16 cells, so 32 x 32 cells take 2 x 2 groups. Both sides must be
    // multiples of 16, because the division drops any remainder and those cells would not be
    // streamed.
    gl.glDispatchCompute(static_cast<GLuint>(width / 16), static_cast<GLuint>(height / 16), 1);
    // The first bit makes the written values visible to the next shader that uses the buffers, the
    // second to commands that read or copy buffer contents.
    gl.glMemoryBarrier(GL_SHADER_STORAGE_BARRIER_BIT | GL_BUFFER_UPDATE_BARRIER_BIT);
    std::swap(a, b);
  }

  // The walls of the current lattice, in place; one row of work groups covers every column.
  void walls(int kind) {
    gl.glUseProgram(streamProgram);
    gl.glUniform1i(modeLocation, wallMode);
    gl.glUniform1f(wallKindLocation, static_cast<float>(kind));
    bindLattice();
    // No swap follows, because the walls change the current lattice itself.
    gl.glDispatchCompute(static_cast<GLuint>(width / 16), 1, 1);
    gl.glMemoryBarrier(GL_SHADER_STORAGE_BARRIER_BIT | GL_BUFFER_UPDATE_BARRIER_BIT);
  }

  // One full-screen draw of program 1 over a width x height target: collision writes B (which
  // then becomes current), initialisation writes A. Returns the colour it drew.
  std::vector<TestPixel> drawCollide(int mode, int field = 0) {
    // EXPECT is used because ASSERT returns without a value, which does not compile in a function
    // that returns pixels.
    EXPECT_NE(collideProgram, 0u);
    RenderTarget target;
    create(target, width, height, 1, false, false);
    bind(target);
    gl.glUseProgram(collideProgram);
    gl.glUniform1i(modeLocation, mode);
    gl.glUniform1f(fieldLocation, static_cast<float>(field));
    gl.glUniform1f(widthLocation, static_cast<float>(width));
    gl.glUniform1f(heightLocation, static_cast<float>(height));
    bindLattice();
    gl.glActiveTexture(GL_TEXTURE0);
    glBindTexture(GL_TEXTURE_2D, dyeTexture());
    // Three vertices make one triangle over the whole target, so each cell gets one fragment.
    glDrawArrays(GL_TRIANGLE_STRIP, 0, 3);
    gl.glMemoryBarrier(GL_SHADER_STORAGE_BARRIER_BIT | GL_BUFFER_UPDATE_BARRIER_BIT);
    // The pixels have to be read while the target is still bound, before it is destroyed.
    std::vector<TestPixel> pixels = readPixels(0, 0, width, height);
    unbind(target);
    destroy(target);
    // Initialisation wrote the buffer that is already current, so swapping there would bring back
    // the old lattice.
    if (mode == collideMode) std::swap(a, b);
    return pixels;
  }

  // A constant mid-grey dye picture.
  static GLuint dyeTexture() {
    static GLuint texture = 0;
    if (texture == 0) {
      const uint8_t grey[4] = {128, 128, 128, 255};
      glGenTextures(1, &texture);
      glBindTexture(GL_TEXTURE_2D, texture);
      glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, 1, 1, 0, GL_RGBA, GL_UNSIGNED_BYTE, grey);
      // The default minifying filter needs mipmaps, and this texture has one level; without this
      // line it would be incomplete and not sample as grey.
      glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    }
    return texture;
  }

  // The nine values of a cell lie together and the cells row by row, so direction i of cell (x, y)
  // is at (y * width + x) * 9 + i.
  std::vector<float> current() {
    return readStorageBuffer<float>(a, static_cast<size_t>(width * height * 9));
  }

  static GLuint streamProgram, collideProgram;
  int width = 0, height = 0;
  // a is the current lattice and b the one to write next; the names trade places after each
  // streaming or collision.
  GLuint a = 0, b = 0;
};

GLuint LatticeFluid::streamProgram = 0, LatticeFluid::collideProgram = 0;

// All values are positive, so density is too and can be divided by. The fixed seed gives the same
// lattice on each run.
std::vector<float> randomLattice(int cells, unsigned seed) {
  std::mt19937 random(seed);
  std::uniform_real_distribution<float> value(0.01f, 0.2f);
  std::vector<float> lattice(static_cast<size_t>(cells) * 9);
  for (float& f : lattice) f = value(random);
  return lattice;
}

TEST_F(LatticeFluid, StreamingMovesEachValueOneCellAlongItsDirectionAroundTheEdges) {
  const int w = 32, h = 32;
  std::vector<float> lattice(w * h * 9, 0.0f);
  // Direction i of cell (31, 0) carries the value i + 1: every direction but 0 leaves the grid.
  for (int i = 0; i < 9; ++i) lattice[(0 * w + 31) * 9 + i] = float(i + 1);
  make(w, h, lattice);
  stream();
  std::vector<float> moved = current();
  for (int i = 0; i < 9; ++i) {
    // Adding the size before the remainder keeps it from going negative: direction 4 ends in row
    // (0 - 1 + 32) % 32 = 31, direction 1 in column 64 % 32 = 0.
    int x = (31 + direction[i][0] + w) % w, y = (0 + direction[i][1] + h) % h;
    EXPECT_EQ(moved[(y * w + x) * 9 + i], float(i + 1)) << "direction " << i;
  }
  // 1 + 2 + ... + 9 = 45, small whole numbers that floats hold exactly, so this also shows that
  // nothing was left behind or copied twice.
  EXPECT_EQ(mass(moved), 45.0);
}

TEST_F(LatticeFluid, PeriodicStreamingAndBounceBackWallsKeepTheMass) {
  // The walls are the lattice's first and last rows, so it is 1024 rows high.
  const int w = 16, h = 1024;
  make(w, h, randomLattice(w * h, 7));
  const double before = mass(current());
  for (int step = 0; step < 100; ++step) stream();
  EXPECT_NEAR(mass(current()), before, before * 1e-6) << "streaming";
  for (int step = 0; step < 100; ++step) {
    stream();
    walls(1);
  }
  EXPECT_NEAR(mass(current()), before, before * 1e-6) << "with bounce-back walls";
  // Nothing is left leaving through the walls.
  std::vector<float> after = current();
  // Directions 4, 7 and 8 are the ones with a y of -1, which point out of row 0. The loop above
  // ended with the walls, so they must be empty here; another streaming step would refill them.
  for (int x = 0; x < w; ++x)
    for (int i : {4, 7, 8}) ASSERT_EQ(after[(0 * w + x) * 9 + i], 0.0f);
}

TEST_F(LatticeFluid, TheEquilibriumOfAUniformFieldIsAFixedPointOfCollision) {
  const int w = 32, h = 32;
  const double density = 1.3, ux = 0.1, uy = -0.05;
  std::vector<float> lattice(w * h * 9);
  for (int c = 0; c < w * h; ++c)
    for (int i = 0; i < 9; ++i) lattice[c * 9 + i] = static_cast<float>(equilibrium(i, density, ux, uy));
  make(w, h, lattice);
  std::vector<TestPixel> dye = drawCollide(collideMode);
  std::vector<float> after = current();
  // Relaxation moves a value by a share of its distance to equilibrium, and that distance is 0
  // here, so the lattice must stay as it was whatever the relaxation time.
  for (size_t k = 0; k < after.size(); ++k) ASSERT_NEAR(after[k], lattice[k], 1e-6) << "value " << k;
  // The dye is carried from upstream; the density shows in alpha (1.3 saturates to 255).
  EXPECT_EQ(dye[0].r, 128);
  EXPECT_EQ(dye[0].a, 255);
}

TEST_F(LatticeFluid, CollisionRelaxesTowardsTheEquilibriumByOneOverTau) {
  const int w = 16, h = 16;
  std::vector<float> lattice = randomLattice(w * h, 11);
  make(w, h, lattice);
  drawCollide(collideMode);
  std::vector<float> after = current();
  for (int c = 0; c < w * h; ++c) {
    // Density is the sum of a cell's nine values and momentum their sum weighted by direction;
    // momentum over density is the velocity the equilibrium needs.
    double density = 0, mx = 0, my = 0;
    for (int i = 0; i < 9; ++i) {
      density += lattice[c * 9 + i];
      mx += direction[i][0] * lattice[c * 9 + i];
      my += direction[i][1] * lattice[c * 9 + i];
    }
    for (int i = 0; i < 9; ++i) {
      double f = lattice[c * 9 + i];
      // A value covers 1/1.7 of the way to its equilibrium in one step: from 0.10 towards 0.27 it
      // moves 0.17 / 1.7 = 0.10 and ends at 0.20.
      double expected = f + (equilibrium(i, density, mx / density, my / density) - f) / 1.7;
      // The result is held between 0 and the cell's density, so the reference has to clamp as
      // well.
      ASSERT_NEAR(after[c * 9 + i], std::clamp(expected, 0.0, density), 1e-5)
          << "cell " << c << " value " << i;
    }
  }
}

TEST_F(LatticeFluid, EachStartingFieldIsTheEquilibriumOfItsDensityAtRest) {
  // Field 2: density exp(-y) at rest, so every value is density × weight.
  const int w = 16, h = 16;
  // The lattice starts at zero, so the values found afterwards come from the initialising draw.
  make(w, h, std::vector<float>(w * h * 9, 0.0f));
  drawCollide(initialiseMode, 2);
  std::vector<float> lattice = current();
  // The height is y / h without a half-cell offset: row 0 has density 1, and row 8 of 16 has
  // exp(-0.5) = 0.607, of which the rest direction holds 16/36, about 0.270.
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x)
      for (int i = 0; i < 9; ++i)
        ASSERT_NEAR(lattice[(y * w + x) * 9 + i], std::exp(-double(y) / h) * weight[i], 1e-6)
            << "cell " << x << "," << y;
  // Field 1 sets a moving fluid of density 1: the values sum to 1 in every cell.
  drawCollide(initialiseMode, 1);
  lattice = current();
  for (int c = 0; c < w * h; ++c) {
    double sum = 0;
    for (int i = 0; i < 9; ++i) sum += lattice[c * 9 + i];
    ASSERT_NEAR(sum, 1.0, 1e-5) << "cell " << c;
  }
}

TEST(CounterTest, TwoCountersNumberTheInvocationsAndTheListsTheyIndex) {
  createTestGlContext();
  GLuint program = buildTestProgram({{GL_COMPUTE_SHADER, stageTexts[counterText]}});
  ASSERT_NE(program, 0u);
  const uint32_t zeros[6] = {};
  GLuint counters = createStorageBuffer(sizeof zeros, zeros);
  // 99 marks slots the program did not write.
  std::vector<uint32_t> noList(16, 99);
  GLuint list = createStorageBuffer(static_cast<GLsizeiptr>(noList.size() * 4), noList.data());
  GLuint positions = createStorageBuffer(128 * 16);
  gl.glUseProgram(program);
  gl.glBindBufferBase(GL_ATOMIC_COUNTER_BUFFER, 0, counters);
  gl.glBindBufferBase(GL_SHADER_STORAGE_BUFFER, 1, list);
  gl.glBindBufferBase(GL_SHADER_STORAGE_BUFFER, 2, positions);
  // Each group has 64 invocations, so the two make 128, the count expected of both counters and
  // the number of positions.
  gl.glDispatchCompute(2, 1, 1);  // 2 groups of 4 x 4 x 4
  gl.glMemoryBarrier(GL_BUFFER_UPDATE_BARRIER_BIT | GL_ATOMIC_COUNTER_BARRIER_BIT);
  std::vector<uint32_t> count = readStorageBuffer<uint32_t>(counters, 6);
  EXPECT_EQ(count[0], 128u);
  EXPECT_EQ(count[5], 128u);
  std::vector<uint32_t> slots = readStorageBuffer<uint32_t>(list, 16);
  // Slots 0 to 10 must hold their own number, and slots 11 to 15 must be untouched.
  for (uint32_t k = 0; k < 16; ++k) EXPECT_EQ(slots[k], k <= 10 ? k : 99u) << "slot " << k;
  std::vector<std::array<float, 4>> p = readStorageBuffer<std::array<float, 4>>(positions, 128);
  // Invocations may take their numbers in any order, but each number is given out once, so the
  // contents of slot k depend on k alone.
  for (int k = 0; k < 128; ++k) {
    // Every third point, starting at k = 1, is drawn in to a tenth of the radius: k = 4 has the
    // angle 0.8 and x = 0.717 * 0.1 = 0.0717, while its z stays 0.8.
    float a = 0.2f * k, scale = k % 3 == 1 ? 0.1f : 1.0f;
    EXPECT_NEAR(p[k][0], std::sin(a) * scale, 1e-5) << k;
    EXPECT_NEAR(p[k][1], std::cos(a) * scale, 1e-5) << k;
    EXPECT_NEAR(p[k][2], a, 1e-5) << k;
    EXPECT_EQ(p[k][3], 1.0f) << k;
  }
  gl.glBindBufferBase(GL_ATOMIC_COUNTER_BUFFER, 0, 0);
  for (GLuint buffer : {counters, list, positions}) gl.glDeleteBuffers(1, &buffer);
  gl.glDeleteProgram(program);
}

}  // namespace
