// show_round_trip.h — what the show-text and show-stream targets share: a scratch folder of
// pictures per process, and the way back from streams to text and on to streams.
#pragma once

#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <string>

#include "tools/showc/show_model.h"
#include "tools/showc/show_stream_writer.h"
#include "tools/showc/show_text_reader.h"
#include "tools/showc/stream_files.h"
#include "tools/showdump/show_stream_reader.h"
#include "tools/showdump/show_text_writer.h"

// Makes and names a folder of this process's own under the temporary directory; callers
// keep the name.
inline std::string makeScratchFolder(const char* name) {
  std::string base = "/tmp/show_fuzz_" + std::to_string(getpid());
  mkdir(base.c_str(), 0700);
  std::string path = base + "/" + name;
  mkdir(path.c_str(), 0700);
  return path;
}

// Stops the target with the tools' message: a step that must succeed did not.
[[noreturn]] inline void roundTripFailed(const char* step, const std::string& why) {
  std::fprintf(stderr, "round trip: %s failed: %s\n", step, why.c_str());
  __builtin_trap();
}

// Streams back to text as showdump writes it (the pictures into a scratch folder), read back
// as showc reads it and encoded again. Every step must succeed; returns the new streams.
inline ShowStreams streamsThroughText(const ShowModel& model) {
  static const std::string pictures = makeScratchFolder("dumped");
  std::string text;
  try {
    text = writeShowText(model);
    for (size_t a = 0; a < model.imageArrays.size(); ++a)
      for (size_t l = 0; l < model.imageArrays[a].layers.size(); ++l)
        writeBinaryFile(pictures + "/" + imageFileName(a, l), model.imageArrays[a].layers[l]);
  } catch (const ShowError& e) {
    roundTripFailed("writing the text", e.what());
  }
  try {
    return writeShowStreams(readShowText(text, "dumped.txt", pictures));
  } catch (const ShowError& e) {
    roundTripFailed("reading the written text back", std::string(e.what()) + "\n" + text);
  }
}
