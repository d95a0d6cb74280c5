// render_profile.cpp — timer queries per frame and per pass, their results and the reports.
#include "tools/show_render/render_profile.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <utility>

#include "engine/engine.h"
#include "gpu/program_table.h"
#include "nodes/scene_pipeline.h"
#include "passes/pass_pipeline.h"
#include "passes/pass_timing.h"
#include "passes/program_pass.h"
#include "shaders/program_ids.h"
#include "shaders/uniform_locations.h"
#include "shell/gl_functions.h"
#include "shell/show_globals.h"
#include "tools/show_render/text_file.h"

// Measures GPU and host time per frame and per pass with GL timer queries, and reports them as
// CSV, as a table and as medians. startRenderProfile installs hooks that the pass code calls;
// between beginFrameProfile and endFrameProfile they append queries to the profile, and
// endFrameProfile turns these into times, adds two reference draws and stores the frame.
// stopRenderProfile removes the hooks but keeps the stored frames, so reports can follow it. The
// hooks reach the profile through one global pointer, so one profile is active at a time. All but
// the reports need the GL context current.
const char* const referenceCopyName = "reference/copy";
// chainFigures finds the reference times by these names. They must not begin with "scene/", or
// they would be parsed as chain positions.
const char* const referenceBloomName = "reference/bloom";

namespace {

// Borrowed, not owned: the profile must stay at its address from startRenderProfile to
// stopRenderProfile. While it is null the hooks do nothing.
RenderProfile* hooked = nullptr;  // the profile the pass hooks write into

double millisecondsSince(std::chrono::steady_clock::time_point start) {
  return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
}

// Builds names such as "scene/8". chainFigures parses the prefix and number back out, so the
// format must change in both places. A pipeline that is neither of the engine's two is named by
// its address, which can differ from run to run.
std::string passName(const void* pipeline, int32_t position) {
  const Engine& e = engine();
  std::string name;
  if (pipeline == static_cast<const void*>(e.scenePipeline)) {
    name = "scene";
  } else if (pipeline == static_cast<const void*>(e.secondPipeline)) {
    name = "second";
  } else {
    char text[32];
    std::snprintf(text, sizeof text, "pipeline@%p", pipeline);
    name = text;
  }
  return name + "/" + std::to_string(position);
}

// Each timed piece of work starts and ends with the GL idle: a renderer that defers drawing
// (Mesa's llvmpipe bins a whole framebuffer's draws and runs them later) would otherwise charge
// one pass with the work of those before it.
void settleGl() { glFinish(); }

// Opens a query under this name; endQuery must later be given the same name to close it.
void beginQuery(std::string name) {
  if (!hooked) return;
  settleGl();
  PassQuery query;
  query.pass = std::move(name);
  // GL allows only one GL_TIME_ELAPSED query at a time. The outermost piece of work takes it, and
  // anything started inside, such as a pass within a section, is measured by the difference of two
  // timestamps.
  if (hooked->elapsedOpen == 0) {
    gl.glGenQueries(1, &query.elapsed);
    gl.glBeginQuery(GL_TIME_ELAPSED, query.elapsed);
    hooked->elapsedOpen = 1;
  } else {
    gl.glGenQueries(2, query.stamps);
    gl.glQueryCounter(query.stamps[0], GL_TIMESTAMP);
  }
  // Read after settleGl, so the wait for earlier work is not charged to this pass.
  query.hostStart = std::chrono::steady_clock::now();
  hooked->queries.push_back(query);
}

// Without an open query of that name nothing happens.
void endQuery(const std::string& name) {
  if (!hooked) return;
  // The innermost open query of that name.
  for (auto it = hooked->queries.rbegin(); it != hooked->queries.rend(); ++it) {
    if (!it->open || it->pass != name) continue;
    // The wait falls inside both measurements: work the driver has put off is finished before the
    // host clock is read and the query ends.
    settleGl();
    it->open = false;
    it->hostMilliseconds = millisecondsSince(it->hostStart);
    // GL never hands out 0 as a query name, so a nonzero elapsed marks the outermost kind.
    // Clearing elapsedOpen lets the next outermost piece use that kind again.
    if (it->elapsed) {
      gl.glEndQuery(GL_TIME_ELAPSED);
      hooked->elapsedOpen = 0;
    } else {
      gl.glQueryCounter(it->stamps[1], GL_TIMESTAMP);
    }
    return;
  }
}

void beginPass(const void* pipeline, int32_t position) {
  // Tested here too, so that no name is built when nothing is being profiled.
  if (hooked) beginQuery(passName(pipeline, position));
}
void endPass(const void* pipeline, int32_t position) {
  if (hooked) endQuery(passName(pipeline, position));
}
void beginSection(const char* name) { beginQuery(name); }
void endSection(const char* name) { endQuery(name); }

// GL_QUERY_RESULT waits until the GPU has the value, so this may block. Times are in nanoseconds,
// hence the divisions by 1e6 for milliseconds.
GLuint64 queryResult(GLuint query) {
  GLuint64 value = 0;
  gl.glGetQueryObjectui64v(query, GL_QUERY_RESULT, &value);
  return value;
}

// A pass over the whole render size reading the picture the bloom pyramid reads.
Pass* createReference(int32_t program, const PassPipeline& pipeline) {
  // Takes its size from the render globals, which must be set by now. The caller owns the pass;
  // stopRenderProfile deletes it.
  auto* pass = new ProgramPass(renderWidth, renderHeight, {.program = program, .colourCount = 1});
  pass->addInput(*pipeline.passes[radialBlurPosition], 0);
  return pass;
}

// Times the pass drawn draws times as one piece of work and keeps the time of one draw;
// prepare, when given, runs before each draw with its number.
void timeReference(RenderProfile& profile, Pass& pass, const char* name, int draws,
                   void (*prepare)(int draw)) {
  // No other elapsed query may be open here, because this one uses the same target. The result
  // goes into profile.current, so the call must come before that frame is stored.
  settleGl();
  auto hostStart = std::chrono::steady_clock::now();
  gl.glBeginQuery(GL_TIME_ELAPSED, profile.referenceQuery);
  for (int draw = 0; draw < draws; ++draw) {
    if (prepare) prepare(draw);
    pass.execute(0, 0);
  }
  settleGl();
  gl.glEndQuery(GL_TIME_ELAPSED);
  PassTime time;
  time.pass = name;
  time.hostMilliseconds = millisecondsSince(hostStart) / draws;
  // Nanoseconds to milliseconds, then per draw: 3000000 ns over 2 draws is 1.5 ms.
  time.gpuMilliseconds = static_cast<double>(queryResult(profile.referenceQuery)) / 1e6 / draws;
  profile.current.passes.push_back(time);
}

// The pyramid's widest pair of draws: level 0 horizontal, then vertical, both reading level 0.
// Both directions count, as in the pyramid: a renderer may read columns slower than rows. The
// program keeps the level and direction the pyramid left in it, so both are set here.
void prepareBloomDraw(int draw) {
  // glUniform1i writes to the program in use, so the program has to be selected first. The draw
  // number, 0 or 1, serves as the direction.
  useProgram(programBloomChain);
  gl.glUniform1i(blurLevelLocation, 0);
  gl.glUniform1i(blurDirectionLocation, draw);
}

}  // namespace

// Call it once the render size, the GL functions and the engine's scene pipeline exist, since it
// reads all three.
void startRenderProfile(RenderProfile& profile) {
  gl.glGenQueries(2, profile.frameStamps);
  profile.width = renderWidth;
  profile.height = renderHeight;
  // Without a scene pipeline both references stay unmade, and chainFigures then leaves out every
  // frame.
  if (const PassPipeline* pipeline = engine().scenePipeline) {
    gl.glGenQueries(1, &profile.referenceQuery);
    profile.copyReference = createReference(programCopy, *pipeline);
    profile.bloomReference = createReference(programBloomChain, *pipeline);
  }
  hooked = &profile;
  passTimingHooks.beginPass = beginPass;
  passTimingHooks.endPass = endPass;
  passTimingHooks.beginSection = beginSection;
  passTimingHooks.endSection = endSection;
}

// The clock and the first timestamp come last, so resetting the record is not part of the frame's
// time.
void beginFrameProfile(RenderProfile& profile, int64_t frame, double beat) {
  profile.current = FrameTime{};
  profile.current.frame = frame;
  profile.current.beat = beat;
  profile.queries.clear();
  profile.elapsedOpen = 0;
  profile.hostStart = std::chrono::steady_clock::now();
  gl.glQueryCounter(profile.frameStamps[0], GL_TIMESTAMP);
}

void endFrameProfile(RenderProfile& profile) {
  // Taken before the reference draws below, which therefore do not count towards the frame.
  gl.glQueryCounter(profile.frameStamps[1], GL_TIMESTAMP);
  profile.current.hostMilliseconds = millisecondsSince(profile.hostStart);
  // A pass left open by its pipeline ends with the frame.
  if (profile.elapsedOpen) {
    // Left active, it would make the reference's glBeginQuery fail, since only one elapsed query
    // can run at a time.
    gl.glEndQuery(GL_TIME_ELAPSED);
    profile.elapsedOpen = 0;
  }
  GLuint64 start = queryResult(profile.frameStamps[0]);
  GLuint64 end = queryResult(profile.frameStamps[1]);
  // The values are unsigned, so subtracting a later stamp from an earlier one would wrap to a huge
  // time; such a pair gives 0.
  profile.current.gpuMilliseconds = end > start ? static_cast<double>(end - start) / 1e6 : 0;
  for (PassQuery& query : profile.queries) {
    PassTime time;
    time.pass = query.pass;
    time.hostMilliseconds = query.hostMilliseconds;
    if (query.elapsed) {
      // A query still open has no end of its own, so its GPU time is reported as 0.
      time.gpuMilliseconds = query.open ? 0 : static_cast<double>(queryResult(query.elapsed)) / 1e6;
      gl.glDeleteQueries(1, &query.elapsed);
    } else {
      GLuint64 a = queryResult(query.stamps[0]);
      // The second stamp was never issued for an open query, so its result is not asked for; using
      // the first twice gives 0.
      GLuint64 b = query.open ? a : queryResult(query.stamps[1]);
      time.gpuMilliseconds = b > a ? static_cast<double>(b - a) / 1e6 : 0;
      gl.glDeleteQueries(2, query.stamps);
    }
    profile.current.passes.push_back(time);
  }
  profile.queries.clear();
  // Both references are made and deleted together, so testing one covers the other.
  if (profile.copyReference) {
    timeReference(profile, *profile.copyReference, referenceCopyName, 1, nullptr);
    timeReference(profile, *profile.bloomReference, referenceBloomName, 2, prepareBloomDraw);
  }
  // Leaves current moved from; beginFrameProfile assigns a new record before it is used again.
  profile.frames.push_back(std::move(profile.current));
}

void stopRenderProfile(RenderProfile& profile) {
  // The hooks go first, so that no pass can reach the profile while its queries are being deleted.
  passTimingHooks = PassTimingHooks{};
  hooked = nullptr;
  gl.glDeleteQueries(2, profile.frameStamps);
  if (profile.copyReference) {
    gl.glDeleteQueries(1, &profile.referenceQuery);
    delete profile.copyReference;
    delete profile.bloomReference;
    profile.copyReference = profile.bloomReference = nullptr;
  }
}

namespace {

// The middle value (the mean of the two middle ones for an even count); 0 for none.
double median(std::vector<double> values) {
  if (values.empty()) return 0;
  std::sort(values.begin(), values.end());
  size_t n = values.size();
  return n % 2 ? values[n / 2] : 0.5 * (values[n / 2 - 1] + values[n / 2]);
}

}  // namespace

// Each figure is its own median over the frames, so chain and pyramid need not come from the same
// frame. Medians keep a single slow frame from shifting the result.
ChainFigures chainFigures(const RenderProfile& profile) {
  std::vector<double> chains, pyramids, copies, bloomDraws;
  const std::string scene = "scene/";
  for (const FrameTime& frame : profile.frames) {
    // -1 marks a reference not found in this frame, which a measured 0 would not.
    double chain = 0, pyramid = 0, copy = -1, bloomDraw = -1;
    int positions = 0;
    for (const PassTime& pass : frame.passes) {
      if (pass.pass == referenceCopyName) copy = pass.gpuMilliseconds;
      if (pass.pass == referenceBloomName) bloomDraw = pass.gpuMilliseconds;
      if (pass.pass.compare(0, scene.size(), scene) != 0) continue;
      int position = std::atoi(pass.pass.c_str() + scene.size());
      // Keeps the positions from the particles to the tone mapping, both included; "scene/8" has
      // been read as 8 by now.
      if (position < particlePosition || position > toneMapPosition) continue;
      chain += pass.gpuMilliseconds;
      positions += 1;
      if (position == bloomPyramidPosition) pyramid += pass.gpuMilliseconds;
    }
    // A frame without chain passes or without either reference is left out of all four lists, so
    // they stay the same length.
    if (positions == 0 || copy < 0 || bloomDraw < 0) continue;
    chains.push_back(chain);
    pyramids.push_back(pyramid);
    copies.push_back(copy);
    bloomDraws.push_back(bloomDraw);
  }
  ChainFigures f;
  f.frames = static_cast<int64_t>(chains.size());
  f.chain = median(chains);
  f.pyramid = median(pyramids);
  f.copy = median(copies);
  f.bloomDraw = median(bloomDraws);
  return f;
}

bool writeProfileCsv(const RenderProfile& profile, const std::string& path, std::string& error) {
  std::string text = "frame,beat,pass,gpu_ms,host_ms\n";
  char row[256];
  for (const FrameTime& frame : profile.frames) {
    // The beat goes through float because the frame was played at the float value, and nine digits
    // identify a float exactly: beat 0.1 appears as 0.100000001. The whole frame is a row whose
    // pass is called "frame".
    std::snprintf(row, sizeof row, "%lld,%.9g,frame,%.4f,%.4f\n", static_cast<long long>(frame.frame),
                  static_cast<double>(static_cast<float>(frame.beat)), frame.gpuMilliseconds,
                  frame.hostMilliseconds);
    text += row;
    for (const PassTime& pass : frame.passes) {
      std::snprintf(row, sizeof row, "%lld,%.9g,%s,%.4f,%.4f\n", static_cast<long long>(frame.frame),
                    static_cast<double>(static_cast<float>(frame.beat)), pass.pass.c_str(),
                    pass.gpuMilliseconds, pass.hostMilliseconds);
      text += row;
    }
  }
  return writeTextFile(path, text, error);
}

void printProfileTable(const RenderProfile& profile, std::FILE* out) {
  struct Totals {
    int64_t count = 0;
    // lowest starts above any real time, so the first sample replaces it.
    double sum = 0, lowest = 1e300, highest = 0, hostSum = 0;
  };
  std::map<std::string, Totals> passes;
  // The map sorts by name and would put scene/10 before scene/2; this list keeps the order in
  // which passes ran.
  std::vector<std::string> order;  // first appearance
  Totals frames;
  auto add = [](Totals& t, double gpu, double host) {
    t.count += 1;
    t.sum += gpu;
    t.hostSum += host;
    t.lowest = std::min(t.lowest, gpu);
    t.highest = std::max(t.highest, gpu);
  };
  for (const FrameTime& frame : profile.frames) {
    add(frames, frame.gpuMilliseconds, frame.hostMilliseconds);
    for (const PassTime& pass : frame.passes) {
      // Has to precede the passes[...] access below, which creates the entry.
      if (!passes.count(pass.pass)) order.push_back(pass.pass);
      add(passes[pass.pass], pass.gpuMilliseconds, pass.hostMilliseconds);
    }
  }
  std::fprintf(out, "%-24s %8s %12s %12s %12s %12s\n", "pass", "frames", "gpu mean ms", "gpu min ms",
               "gpu max ms", "host mean ms");
  auto row = [&](const std::string& name, const Totals& t) {
    // Avoids dividing by zero when no frame was recorded; then only the heading is printed.
    if (t.count == 0) return;
    std::fprintf(out, "%-24s %8lld %12.3f %12.3f %12.3f %12.3f\n", name.c_str(),
                 static_cast<long long>(t.count), t.sum / static_cast<double>(t.count), t.lowest, t.highest,
                 t.hostSum / static_cast<double>(t.count));
  };
  for (const std::string& name : order) row(name, passes[name]);
  row("whole frame", frames);

  ChainFigures f = chainFigures(profile);
  // Both references are divisors below, so without usable values the two summary lines are left
  // out.
  if (f.frames == 0 || f.copy <= 0 || f.bloomDraw <= 0) return;
  // A chain of 12 ms against a copy of 0.4 ms prints as 30.0, a measure that depends less on the
  // machine than milliseconds do.
  std::fprintf(
      out, "scene chain, positions 1-11: median %.3f ms per frame = %.1f x one copy (program 16) at %dx%d\n",
      f.chain, f.chain / f.copy, profile.width, profile.height);
  // bloomDraw is the mean of a horizontal and a vertical draw, so a ratio of 2 would equal one
  // full-size pair.
  std::fprintf(out,
               "bloom pyramid, position 8: median %.3f ms = %.2f x one full-size draw of its program (24)\n",
               f.pyramid, f.pyramid / f.bloomDraw);
}
