// main.cpp — showc: compiles a show text into the four streams, as embedded C++ source and/or
// raw stream files.
#include <cstdio>
#include <cstring>
#include <exception>
#include <new>
#include <string>

#include "core/version.h"
#include "tools/showc/path_names.h"
#include "tools/showc/show_stream_writer.h"
#include "tools/showc/show_text_reader.h"
#include "tools/showc/stream_files.h"

namespace {

// Turns a command line into one run: the arguments name a source text and at least one output, the
// text is read into a model, the model is encoded into streams, and each requested output is
// written from those same streams. Reading and encoding finish before the first write, so a text
// refused by either leaves existing outputs untouched. The exit status is 0 on success, 1 when the
// work fails and 2 when the command line is refused.
const char* const usageText =
    "usage: showc SHOW.txt [--images DIR] [--cpp OUT.cpp] [--streams DIR]\n"
    "Compiles a show text into the four show streams.\n"
    "options:\n"
    "  --images DIR   where the image arrays' PNG files are (default: beside SHOW.txt)\n"
    "  --cpp OUT.cpp  write the streams as the C++ arrays the player embeds\n"
    "  --streams DIR  write records.bin, values.bin, image_sizes.bin and png.bin\n"
    "  --help         print this help and exit\n"
    "  --version      print the version and exit\n";

// A refused command line: what was wrong, when it is known, then the usage.
int usage(const char* unknownOption = nullptr) {
  if (unknownOption) std::fprintf(stderr, "showc: unknown option '%s'\n", unknownOption);
  std::fputs(usageText, stderr);
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  // Recognised only as the sole argument; the option loop below has no case for it.
  if (argc == 2 && !std::strcmp(argv[1], "--help")) {
    std::fputs(usageText, stdout);
    return 0;
  }
  if (argc == 2 && !std::strcmp(argv[1], "--version")) {
    std::printf("showc %s\n", showVersion);
    return 0;
  }
  std::string source, images, cppOut, streamsOut;
  for (int i = 1; i < argc; ++i) {
    // Takes the argument after the option and moves i onto it, so the loop does not read it again
    // as a source name. False when the option is the last argument.
    auto value = [&](std::string& into) {
      if (i + 1 >= argc) return false;
      into = argv[++i];
      return true;
    };
    if (!std::strcmp(argv[i], "--images")) {
      if (!value(images)) return usage();
    } else if (!std::strcmp(argv[i], "--cpp")) {
      if (!value(cppOut)) return usage();
    } else if (!std::strcmp(argv[i], "--streams")) {
      if (!value(streamsOut)) return usage();
    } else if (argv[i][0] == '-') {
      return usage(argv[i]);
    } else if (!source.empty()) {
      return usage();
    } else {
      source = argv[i];
    }
  }
  if (source.empty() || (cppOut.empty() && streamsOut.empty())) return usage();
  // For "shows/a.txt" this gives "shows", for a bare "a.txt" it gives ".".
  if (images.empty()) images = directoryOf(source);
  try {
    ShowModel model = readShowText(readTextFile(source), baseName(source), images);
    ShowStreams streams = writeShowStreams(model);
    if (!cppOut.empty()) writeTextFile(cppOut, streamsAsCpp(streams, baseName(source)));
    if (!streamsOut.empty()) writeStreamFiles(streamsOut, streams);
  } catch (const ShowError& e) {
    // Printed without the "showc:" prefix because the message is already worded in full. This
    // handler must stay ahead of the std::exception one, which would also catch a ShowError.
    std::fprintf(stderr, "%s\n", e.what());
    return 1;
  } catch (const std::bad_alloc&) {
    std::fprintf(stderr, "showc: out of memory\n");
    return 1;
  } catch (const std::exception& e) {
    // Anything the library throws past the checks above still ends in a message, not an abort.
    std::fprintf(stderr, "showc: %s\n", e.what());
    return 1;
  }
  return 0;
}
