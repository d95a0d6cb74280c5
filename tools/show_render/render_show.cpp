// render_show.cpp — the built-in show or a compiled show text, and what planning reads from it.
#include "tools/show_render/render_show.h"

#include <algorithm>

#include "data/show_streams.h"
#include "engine/project_loader.h"
#include "tools/showc/path_names.h"
#include "tools/showc/show_stream_writer.h"
#include "tools/showc/show_text_reader.h"
#include "tools/showc/stream_files.h"
#include "tools/showdump/show_stream_reader.h"

namespace {

// Loads a show in two forms, streams for the engine and a model for planning, and works out times
// from the model. The built-in arrays are copied here and read back into a model; a show text goes
// the other way, first read into a model and then written as streams. showEndBeat and
// sceneNodeMoments need only the model.
std::vector<uint8_t> bytesOf(const uint8_t* bytes, uint32_t count) { return {bytes, bytes + count}; }

}  // namespace

RenderShow loadRenderShow(const std::string& showFile, const std::string& imagesDir) {
  RenderShow show;
  if (showFile.empty()) {
    show.project = builtinProjectStreams();
    ShowStreams builtin;
    builtin.records = bytesOf(builtinRecordStream, builtinRecordStreamBytes);
    builtin.values = bytesOf(builtinValueStream, builtinValueStreamBytes);
    builtin.imageSizes = bytesOf(builtinImageSizeTable, builtinImageSizeTableBytes);
    builtin.png = bytesOf(builtinPngStream, builtinPngStreamBytes);
    show.model = readShowStreams(builtin);
    return show;
  }
  std::string images = imagesDir.empty() ? directoryOf(showFile) : imagesDir;
  show.model = readShowText(readTextFile(showFile), baseName(showFile), images);
  show.streams = writeShowStreams(show.model);
  // The project only points into show.streams, so those buffers must stay alive and unchanged
  // while the engine uses it. A copied RenderShow would still point into the original's buffers.
  ProjectStreams& p = show.project;
  p.records = show.streams.records.data();
  p.recordBytes = static_cast<uint32_t>(show.streams.records.size());
  p.values = show.streams.values.data();
  p.valueBytes = static_cast<uint32_t>(show.streams.values.size());
  p.imageSizes = show.streams.imageSizes.data();
  p.imageSizeBytes = static_cast<uint32_t>(show.streams.imageSizes.size());
  p.png = show.streams.png.data();
  p.pngBytes = static_cast<uint32_t>(show.streams.png.size());
  return show;
}

double showEndBeat(const ShowModel& model) {
  // -1 means no end node yet. With end nodes at 64 and 48 the result is 48, even if another clip
  // runs to 100.
  double firstEnd = -1, latest = 0;
  for (uint32_t i = 0; i < model.nodeCount; ++i) {
    const ShowClip& clip = model.clips[i];
    if (clip.nodeType == nodeTypeEnd) {
      if (firstEnd < 0 || clip.start < firstEnd) firstEnd = clip.start;
    } else {
      latest = std::max(latest, static_cast<double>(clip.end));
    }
  }
  return firstEnd >= 0 ? firstEnd : latest;
}

std::vector<SceneNodeMoment> sceneNodeMoments(const ShowModel& model) {
  std::vector<SceneNodeMoment> moments;
  for (uint32_t i = 0; i < model.nodeCount; ++i) {
    const ShowClip& clip = model.clips[i];
    if (clip.nodeType == nodeTypeEnd) continue;
    double start = clip.start, end = clip.end;
    // The index is stored because sorting loses the node's place in the list. A clip from 8 to 16
    // has its middle at 12.
    moments.push_back(SceneNodeMoment{i, clip.nodeType, start, end, 0.5 * (start + end)});
  }
  // Stable, so nodes that start on the same beat stay in node list order.
  std::stable_sort(moments.begin(), moments.end(),
                   [](const SceneNodeMoment& a, const SceneNodeMoment& b) { return a.start < b.start; });
  return moments;
}
