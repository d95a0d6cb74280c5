// show_render_full_size_test.cpp — every scene the show plays, at the show's own 1280 x 720 in
// the middle of its clip, against its golden still: faults that the 320 x 180 sheet shrinks
// away (a blur, a march budget cut short) move many pixels here. One start-up for all of them.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "tests/tools/test_files.h"
#include "tests/tools/test_pictures.h"
#include "tools/show_render/picture_stats.h"
#include "tools/show_render/render_show.h"

namespace {

namespace fs = std::filesystem;

// The golden stills, made with
//   show-render --beats 17.5,54.5,86.5,107,131,163,195,231 --settle 2
//     --out tests/tools/show_render/golden/full_size
// and renamed to scene_<node>_beat_<beat>.png. Two run-up frames fill the anti-aliasing
// history at a fraction of the default run-up's cost; the README's stills are these.
// Render them anew only when the show's look changes on purpose, and look at each.
constexpr const char* goldenDir = SHOW_GOLDEN_DIR "/full_size";
constexpr int width = 1280, height = 720;
// As for the other golden frames: at most one pixel in a thousand with a channel more than
// 2 levels off.
constexpr int levels = 2;
constexpr double share = 0.001;

std::string goldenName(const SceneNodeMoment& m) {
  char name[64];
  std::snprintf(name, sizeof name, "scene_%u_beat_%g.png", m.node, m.middle);
  return name;
}

}  // namespace

TEST(FullSizeStills, EveryPlayedSceneLooksAsItsGoldenStillAtTheShowsOwnSize) {
  RenderShow show = loadRenderShow("", "");
  double end = showEndBeat(show.model);
  std::vector<SceneNodeMoment> played;
  for (const SceneNodeMoment& m : sceneNodeMoments(show.model))
    if (m.middle < end) played.push_back(m);
  ASSERT_EQ(played.size(), 8u) << "the show plays eight scenes before its end at beat " << end;

  std::string beats;
  for (const SceneNodeMoment& m : played) {
    char beat[32];
    std::snprintf(beat, sizeof beat, "%s%g", beats.empty() ? "" : ",", m.middle);
    beats += beat;
  }
  ScratchDir scratch("show_render_full_size");
  std::string errorFile = scratch.file("stderr.txt");
  std::string command = "env -u DISPLAY -u WAYLAND_DISPLAY '" SHOW_RENDER_PATH "' --beats " + beats +
                        " --settle 2 --quiet --out '" + scratch.file("stills") + "' 2>'" + errorFile + "'";
  int status = std::system(command.c_str());
  std::ifstream errors(errorFile);
  std::stringstream errorText;
  errorText << errors.rdbuf();
  ASSERT_EQ(status, 0) << errorText.str();

  for (size_t i = 0; i < played.size(); ++i) {
    std::string name = goldenName(played[i]);
    SCOPED_TRACE(name);
    char still[40];
    std::snprintf(still, sizeof still, "stills/beat_%05zu.png", i);
    Picture rendered = loadPicture(scratch.file(still));
    Picture golden = loadPicture(std::string(goldenDir) + "/" + name);
    ASSERT_EQ(rendered.width, width);
    ASSERT_EQ(golden.width, width) << "the golden still is missing or not 1280 x 720";
    ASSERT_EQ(golden.height, height);
    int differing = 0, largest = 0;
    for (size_t p = 0; p + 3 < golden.rgba.size(); p += 4) {
      int worst = 0;
      for (int c = 0; c < 3; ++c)
        worst = std::max(worst, std::abs(rendered.rgba[p + c] - golden.rgba[p + c]));
      largest = std::max(largest, worst);
      differing += worst > levels;
    }
    // What the show's grade promises a viewer, from the render itself, so that a golden still
    // of a washed-out or smeared picture cannot pass for a right one.
    PictureStats stats = measurePicture(rendered.width, rendered.height, rendered.rgba);
    EXPECT_GE(stats.meanLuma, 0.15) << describeStats(stats);
    EXPECT_LE(stats.meanLuma, 0.62) << describeStats(stats);
    EXPECT_GE(stats.contrast, 0.10) << describeStats(stats);
    EXPECT_LE(stats.clipped, 0.03) << describeStats(stats);
    EXPECT_GE(stats.detail, 6.0) << describeStats(stats);
    if (differing > share * width * height) {
      // Kept for a look: copy it over the golden still only once the picture is right.
      fs::path kept = fs::temp_directory_path() / ("rendered_" + name);
      fs::copy_file(scratch.file(still), kept, fs::copy_options::overwrite_existing);
      ADD_FAILURE() << differing << " pixels more than " << levels << " levels off (largest " << largest
                    << "); the render is kept as " << kept.string();
    }
  }
}
