// builtin_project.cpp — the show description compiled into the player, as the loader's streams.
#include "data/show_streams.h"
#include "engine/project_loader.h"

ProjectStreams builtinProjectStreams() {
  ProjectStreams streams;
  streams.records = builtinRecordStream;
  streams.recordBytes = builtinRecordStreamBytes;
  streams.imageSizes = builtinImageSizeTable;
  streams.imageSizeBytes = builtinImageSizeTableBytes;
  streams.values = builtinValueStream;
  streams.valueBytes = builtinValueStreamBytes;
  streams.png = builtinPngStream;
  streams.pngBytes = builtinPngStreamBytes;
  return streams;
}
