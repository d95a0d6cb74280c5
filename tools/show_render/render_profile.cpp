// render_profile.cpp — timer queries per frame and per pass, their results and the reports.
#include "tools/show_render/render_profile.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <map>
#include <utility>

#include "engine/engine.h"
#include "passes/pass_timing.h"
#include "shell/gl_functions.h"

namespace {

RenderProfile* hooked = nullptr;  // the profile the pass hooks write into

double millisecondsSince(std::chrono::steady_clock::time_point start) {
  return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
}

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

void beginQuery(std::string name) {
  if (!hooked) return;
  PassQuery query;
  query.pass = std::move(name);
  if (hooked->elapsedOpen == 0) {
    gl.glGenQueries(1, &query.elapsed);
    gl.glBeginQuery(GL_TIME_ELAPSED, query.elapsed);
    hooked->elapsedOpen = 1;
  } else {
    gl.glGenQueries(2, query.stamps);
    gl.glQueryCounter(query.stamps[0], GL_TIMESTAMP);
  }
  query.hostStart = std::chrono::steady_clock::now();
  hooked->queries.push_back(query);
}

void endQuery(const std::string& name) {
  if (!hooked) return;
  // The innermost open query of that name.
  for (auto it = hooked->queries.rbegin(); it != hooked->queries.rend(); ++it) {
    if (!it->open || it->pass != name) continue;
    it->open = false;
    it->hostMilliseconds = millisecondsSince(it->hostStart);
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
  if (hooked) beginQuery(passName(pipeline, position));
}
void endPass(const void* pipeline, int32_t position) {
  if (hooked) endQuery(passName(pipeline, position));
}
void beginSection(const char* name) { beginQuery(name); }
void endSection(const char* name) { endQuery(name); }

GLuint64 queryResult(GLuint query) {
  GLuint64 value = 0;
  gl.glGetQueryObjectui64v(query, GL_QUERY_RESULT, &value);
  return value;
}

}  // namespace

void startRenderProfile(RenderProfile& profile) {
  gl.glGenQueries(2, profile.frameStamps);
  hooked = &profile;
  passTimingHooks.beginPass = beginPass;
  passTimingHooks.endPass = endPass;
  passTimingHooks.beginSection = beginSection;
  passTimingHooks.endSection = endSection;
}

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
  gl.glQueryCounter(profile.frameStamps[1], GL_TIMESTAMP);
  profile.current.hostMilliseconds = millisecondsSince(profile.hostStart);
  // A pass left open by its pipeline ends with the frame.
  if (profile.elapsedOpen) {
    gl.glEndQuery(GL_TIME_ELAPSED);
    profile.elapsedOpen = 0;
  }
  GLuint64 start = queryResult(profile.frameStamps[0]);
  GLuint64 end = queryResult(profile.frameStamps[1]);
  profile.current.gpuMilliseconds = end > start ? static_cast<double>(end - start) / 1e6 : 0;
  for (PassQuery& query : profile.queries) {
    PassTime time;
    time.pass = query.pass;
    time.hostMilliseconds = query.hostMilliseconds;
    if (query.elapsed) {
      time.gpuMilliseconds = query.open ? 0 : static_cast<double>(queryResult(query.elapsed)) / 1e6;
      gl.glDeleteQueries(1, &query.elapsed);
    } else {
      GLuint64 a = queryResult(query.stamps[0]);
      GLuint64 b = query.open ? a : queryResult(query.stamps[1]);
      time.gpuMilliseconds = b > a ? static_cast<double>(b - a) / 1e6 : 0;
      gl.glDeleteQueries(2, query.stamps);
    }
    profile.current.passes.push_back(time);
  }
  profile.queries.clear();
  profile.frames.push_back(std::move(profile.current));
}

void stopRenderProfile(RenderProfile& profile) {
  passTimingHooks = PassTimingHooks{};
  hooked = nullptr;
  gl.glDeleteQueries(2, profile.frameStamps);
}

bool writeProfileCsv(const RenderProfile& profile, const std::string& path, std::string& error) {
  std::string temporary = path + ".tmp";
  std::FILE* file = std::fopen(temporary.c_str(), "w");
  if (!file) {
    error = "cannot write " + path + ": " + std::strerror(errno);
    return false;
  }
  std::fprintf(file, "frame,beat,pass,gpu_ms,host_ms\n");
  for (const FrameTime& frame : profile.frames) {
    std::fprintf(file, "%lld,%.9g,frame,%.4f,%.4f\n", static_cast<long long>(frame.frame),
                 static_cast<double>(static_cast<float>(frame.beat)), frame.gpuMilliseconds,
                 frame.hostMilliseconds);
    for (const PassTime& pass : frame.passes) {
      std::fprintf(file, "%lld,%.9g,%s,%.4f,%.4f\n", static_cast<long long>(frame.frame),
                   static_cast<double>(static_cast<float>(frame.beat)), pass.pass.c_str(),
                   pass.gpuMilliseconds, pass.hostMilliseconds);
    }
  }
  bool ok = std::ferror(file) == 0;
  if (std::fclose(file) != 0) ok = false;
  if (!ok || std::rename(temporary.c_str(), path.c_str()) != 0) {
    error = "cannot write " + path + ": " + std::strerror(errno);
    std::remove(temporary.c_str());
    return false;
  }
  return true;
}

void printProfileTable(const RenderProfile& profile, std::FILE* out) {
  struct Totals {
    int64_t count = 0;
    double sum = 0, lowest = 1e300, highest = 0, hostSum = 0;
  };
  std::map<std::string, Totals> passes;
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
      if (!passes.count(pass.pass)) order.push_back(pass.pass);
      add(passes[pass.pass], pass.gpuMilliseconds, pass.hostMilliseconds);
    }
  }
  std::fprintf(out, "%-24s %8s %12s %12s %12s %12s\n", "pass", "frames", "gpu mean ms", "gpu min ms",
               "gpu max ms", "host mean ms");
  auto row = [&](const std::string& name, const Totals& t) {
    if (t.count == 0) return;
    std::fprintf(out, "%-24s %8lld %12.3f %12.3f %12.3f %12.3f\n", name.c_str(),
                 static_cast<long long>(t.count), t.sum / static_cast<double>(t.count), t.lowest, t.highest,
                 t.hostSum / static_cast<double>(t.count));
  };
  for (const std::string& name : order) row(name, passes[name]);
  row("whole frame", frames);
}
