// show_render_probe_test.cpp — what the environment probes add to the built-in show: the still
// of node 1 in the middle of its clip, rendered with --default-probe, against its golden frame,
// and against the same still lit by the probes captured at start-up, which is the first
// thumbnail of the golden contact sheet (same beat, size and settle run, the first still after
// start-up): the metal columns of the material grid mirror the room only with a captured probe.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>

#include "tests/tools/test_files.h"
#include "tests/tools/test_pictures.h"
#include "tools/show_render/frame_plan.h"
#include "tools/show_render/render_show.h"

namespace {

constexpr int width = 320, height = 180;
// The first thumbnail of the golden sheet: the sheet's gap from its top left corner.
constexpr int sheetLeft = 4, sheetTop = 4;

// A rectangle of the picture, x and y from the top left.
struct Area {
  int left, top, right, bottom;
};
// The three metal columns of the grid at the left, in front of the floor's far band.
constexpr Area metalColumns = {36, 100, 132, 158};
// Sky and its lights, which mirror nothing: the same under either probe.
constexpr Area sky = {0, 10, 120, 60};

// Pixels of the area with a channel more than 2 levels apart, as a share, and the mean of
// a - b over the area's pixels and channels.
struct AreaDifference {
  double apart = 0, brighter = 0;
};

AreaDifference difference(const Picture& a, int ax, int ay, const Picture& b, const Area& area) {
  AreaDifference d;
  int pixels = 0;
  for (int y = area.top; y < area.bottom; ++y) {
    for (int x = area.left; x < area.right; ++x) {
      const uint8_t *p = a.at(ax + x, ay + y), *q = b.at(x, y);
      int worst = 0;
      for (int c = 0; c < 3; ++c) {
        worst = std::max(worst, std::abs(p[c] - q[c]));
        d.brighter += p[c] - q[c];
      }
      d.apart += worst > 2;
      ++pixels;
    }
  }
  d.apart /= pixels;
  d.brighter /= 3.0 * pixels;
  return d;
}

// The golden frame, made with
//   show-render --beat 17.5 --size 320x180 --settle 4 --default-probe
//     --out tests/tools/show_render/golden/default_probe_beat_17.5.png
// Render it anew only when the show's look changes on purpose (the contact sheet then changes
// too), and look at it before committing it.
TEST(DefaultProbe, TheMetalOfTheGridMirrorsTheRoomOnlyWithTheCapturedProbe) {
  // Node 1 opens the show: the sheet's first thumbnail is its middle, beat 17.5.
  std::vector<SceneNodeMoment> moments = sceneNodeMoments(loadRenderShow("", "").model);
  ASSERT_FALSE(moments.empty());
  ASSERT_EQ(moments[0].node, 1u);
  ASSERT_EQ(moments[0].middle, 17.5);

  ScratchDir scratch("show_render_default_probe");
  std::string out = scratch.file("still.png"), errorFile = scratch.file("stderr.txt");
  std::string command = "env -u DISPLAY -u WAYLAND_DISPLAY '" SHOW_RENDER_PATH
                        "' --beat 17.5 --size 320x180 --settle 4 --default-probe --quiet --out '" +
                        out + "' 2>'" + errorFile + "'";
  int status = std::system(command.c_str());
  std::ifstream errors(errorFile);
  std::stringstream error;
  error << errors.rdbuf();
  ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << error.str();

  Picture still = loadPicture(out);
  Picture golden = loadPicture(SHOW_GOLDEN_DIR "/default_probe_beat_17.5.png");
  Picture sheet = loadPicture(SHOW_GOLDEN_DIR "/built_in_show.png");
  ASSERT_EQ(still.width, width);
  ASSERT_EQ(still.height, height);
  ASSERT_EQ(golden.width, width) << "no golden frame";
  ASSERT_GE(sheet.width, sheetLeft + width) << "no golden sheet";

  // Within the tolerance of the other golden frames: at most 0.1 % of the pixels with a
  // channel more than 2 levels off.
  const Area whole = {0, 0, width, height};
  EXPECT_LE(difference(still, 0, 0, golden, whole).apart, 0.001);

  // The captured probe brightens the metal with the room it mirrors; the black default probe
  // leaves the metal with only the lights. Measured: 96 % of the pixels apart, brighter by 7.6
  // levels.
  AreaDifference metal = difference(sheet, sheetLeft, sheetTop, still, metalColumns);
  // Where nothing mirrors, the probes change nothing: the difference is the metal's own.
  AreaDifference unmirrored = difference(sheet, sheetLeft, sheetTop, still, sky);
  std::printf("metal columns: %.1f %% of the pixels apart, brighter by %.1f levels; sky: %.1f %% apart\n",
              100 * metal.apart, metal.brighter, 100 * unmirrored.apart);
  EXPECT_GT(metal.apart, 0.75);
  EXPECT_GT(metal.brighter, 4.0);
  EXPECT_LT(unmirrored.apart, 0.05);
}

}  // namespace
