// main.cpp — showdump: writes any four show streams back as show text, with the image arrays'
// PNG files beside it.
#include <cstdio>
#include <cstring>
#include <exception>
#include <new>
#include <string>

#include "core/version.h"
#include "tools/showc/stream_files.h"
#include "tools/showdump/show_stream_reader.h"
#include "tools/showdump/show_text_writer.h"

namespace {

// Turns a directory of four streams into one text file and a set of PNG files. The command line is
// settled first, then the streams are read and checked in full, and only then is anything written,
// so streams that are refused leave the outputs untouched. The exit status is 2 for a wrong
// command line and 1 for a failure after that.
const char* const usageText =
    "usage: showdump STREAM_DIR OUT.txt IMAGE_DIR\n"
    "Reads records.bin, values.bin, image_sizes.bin and png.bin from STREAM_DIR, writes the show\n"
    "text to OUT.txt and each image layer to IMAGE_DIR.\n"
    "options:\n"
    "  --help     print this help and exit\n"
    "  --version  print the version and exit\n";

}  // namespace

int main(int argc, char** argv) {
  if (argc == 2 && !std::strcmp(argv[1], "--help")) {
    std::fputs(usageText, stdout);
    return 0;
  }
  if (argc == 2 && !std::strcmp(argv[1], "--version")) {
    std::printf("showdump %s\n", showVersion);
    return 0;
  }
  // Runs before the argument count is checked, so a path that starts with '-' is refused here too;
  // written as ./-name it passes.
  for (int i = 1; i < argc; ++i) {
    if (argv[i][0] == '-') {
      std::fprintf(stderr, "showdump: unknown option '%s'\n", argv[i]);
      std::fputs(usageText, stderr);
      return 2;
    }
  }
  if (argc != 4) {
    std::fputs(usageText, stderr);
    return 2;
  }
  try {
    ShowModel model = readShowStreams(readStreamFiles(argv[1]));
    writeTextFile(argv[2], writeShowText(model));
    // The model read from streams carries no picture file names, so the text refers to the layers
    // by imageFileName and these files must use the same names. IMAGE_DIR has to exist already.
    for (size_t a = 0; a < model.imageArrays.size(); ++a)
      for (size_t l = 0; l < model.imageArrays[a].layers.size(); ++l)
        writeBinaryFile(std::string(argv[3]) + "/" + imageFileName(a, l), model.imageArrays[a].layers[l]);
  } catch (const ShowError& e) {
    std::fprintf(stderr, "showdump: %s\n", e.what());
    return 1;
  } catch (const std::bad_alloc&) {
    std::fprintf(stderr, "showdump: out of memory\n");
    return 1;
  } catch (const std::exception& e) {
    // Anything the library throws past the checks above still ends in a message, not an abort.
    std::fprintf(stderr, "showdump: %s\n", e.what());
    return 1;
  }
  return 0;
}
