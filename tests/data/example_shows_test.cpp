// example_shows_test.cpp — the example shows rendered by show-render as a user runs it, each
// still compared with its golden frame.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "tests/tools/test_files.h"
#include "tests/tools/test_pictures.h"

namespace {

namespace fs = std::filesystem;

std::string readFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

// show-render with the arguments and no X display; its standard error when it fails.
bool render(const ScratchDir& scratch, const std::string& arguments, std::string& error) {
  std::string errorFile = scratch.file("stderr.txt");
  std::string command = "env -u DISPLAY -u WAYLAND_DISPLAY '" SHOW_RENDER_PATH "' " + arguments +
                        " --size 320x180 --quiet >'" + scratch.file("stdout.txt") + "' 2>'" + errorFile + "'";
  int status = std::system(command.c_str());
  error = readFile(errorFile);
  return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

// How far a render may stray from its golden frame, as for the other show-render golden frames:
// the driver's rounding, never a changed picture. At most 0.1 % of the pixels may have a channel
// more than 2 levels off.
constexpr int pixelLevels = 2;
constexpr double differingShare = 0.001;

// Share of the pixels with a channel more than pixelLevels apart.
double differingPixels(const Picture& a, const Picture& b) {
  size_t pixels = a.rgba.size() / 4, differing = 0;
  for (size_t p = 0; p < pixels; ++p) {
    int worst = 0;
    for (size_t c = 0; c < 4; ++c)
      worst = std::max(worst, std::abs(int(a.rgba[p * 4 + c]) - int(b.rgba[p * 4 + c])));
    if (worst > pixelLevels) ++differing;
  }
  return static_cast<double>(differing) / static_cast<double>(pixels);
}

struct ExampleStill {
  const char* name;    // of the test case
  const char* show;    // in data/examples
  const char* beat;    // the still's beat
  const char* golden;  // in tests/data/golden
};

// How a case is named when it fails.
void PrintTo(const ExampleStill& still, std::ostream* out) {
  *out << still.show << " at beat " << still.beat;
}

class ExampleShowGolden : public testing::TestWithParam<ExampleStill> {};

TEST_P(ExampleShowGolden, RendersItsGoldenFrame) {
  const ExampleStill& still = GetParam();
  ScratchDir scratch("example_show_golden");
  std::string out = scratch.file("still.png"), error;
  // Ten settle frames fill the anti-aliasing and eye-adaptation history.
  ASSERT_TRUE(render(scratch,
                     std::string("--show '" EXAMPLE_SHOW_DIR "/") + still.show + "' --beat " + still.beat +
                         " --settle 10 --out '" + out + "'",
                     error))
      << error;
  Picture rendered = loadPicture(out);
  Picture golden = loadPicture(std::string(GOLDEN_FRAME_DIR "/") + still.golden);
  ASSERT_EQ(golden.width, 320) << still.golden << " is missing or not 320 x 180";
  ASSERT_EQ(golden.height, 180);
  ASSERT_EQ(rendered.width, golden.width);
  ASSERT_EQ(rendered.height, golden.height);
  double differing = differingPixels(rendered, golden);
  if (differing > differingShare) {
    // Kept for a look: copy it over the golden frame only once the picture is right.
    fs::path kept = fs::current_path() / (std::string("rendered_") + still.golden);
    fs::copy_file(out, kept, fs::copy_options::overwrite_existing);
    ADD_FAILURE() << still.show << " at beat " << still.beat << ": " << differing * 100
                  << " % of the pixels differ by more than " << pixelLevels
                  << " levels; the render is kept as " << kept.string();
  }
}

INSTANTIATE_TEST_SUITE_P(
    Examples, ExampleShowGolden,
    testing::Values(ExampleStill{"ComputeMesh", "compute_mesh.txt", "10", "compute_mesh_beat_10.png"},
                    ExampleStill{"SkinnedStage", "skinned_stage.txt", "6", "skinned_stage_beat_6.png"}),
    [](const testing::TestParamInfo<ExampleStill>& info) { return info.param.name; });

// The tolerance tells a changed picture from the driver's rounding: the same golden frame
// shifted by one pixel, as a moved camera would leave it, is far outside it.
TEST(ExampleShowGoldenTolerance, AFrameShiftedByOnePixelIsOutside) {
  Picture golden = loadPicture(GOLDEN_FRAME_DIR "/compute_mesh_beat_10.png");
  ASSERT_EQ(golden.width, 320);
  Picture shifted = golden;
  for (int y = 0; y < golden.height; ++y)
    for (int x = 1; x < golden.width; ++x)
      for (int c = 0; c < 4; ++c)
        shifted.rgba[(static_cast<size_t>(y) * golden.width + x) * 4 + c] =
            golden.rgba[(static_cast<size_t>(y) * golden.width + x - 1) * 4 + c];
  EXPECT_GT(differingPixels(shifted, golden), differingShare);
  EXPECT_EQ(differingPixels(golden, golden), 0);
}

}  // namespace
