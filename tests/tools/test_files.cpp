// test_files.cpp — scratch directories, a tiny PNG and the embedded streams for the tool tests.
#include "tests/tools/test_files.h"

#include <unistd.h>

#include "data/show_streams.h"

// Provides the tool tests with inputs and a place for their files. The directory name ends in the
// process id, so test processes running side by side do not collide, and leftovers under that name
// are cleared first. Two live objects with the same name in one process would share a directory,
// and the second would empty it.
ScratchDir::ScratchDir(const std::string& name) {
  path = std::filesystem::temp_directory_path() / (name + "_" + std::to_string(getpid()));
  std::filesystem::remove_all(path);
  std::filesystem::create_directories(path);
}

ScratchDir::~ScratchDir() {
  std::error_code ignored;
  // The overload with an error code does not throw on a failed removal, which would end the
  // program from a destructor.
  std::filesystem::remove_all(path, ignored);
}

std::vector<uint8_t> tinyPng() {
  // One opaque red pixel: signature, IHDR, IDAT and IEND with their checksums.
  return {0x89, 0x50, 0x4e, 0x47, 0x0d, 0x0a, 0x1a, 0x0a, 0x00, 0x00, 0x00, 0x0d, 0x49, 0x48,
          0x44, 0x52, 0x00, 0x00, 0x00, 0x01, 0x00, 0x00, 0x00, 0x01, 0x08, 0x06, 0x00, 0x00,
          0x00, 0x1f, 0x15, 0xc4, 0x89, 0x00, 0x00, 0x00, 0x0d, 0x49, 0x44, 0x41, 0x54, 0x78,
          0x9c, 0x63, 0xf8, 0xcf, 0xc0, 0xf0, 0x1f, 0x00, 0x05, 0x00, 0x01, 0xff, 0x89, 0x99,
          0x3d, 0x1d, 0x00, 0x00, 0x00, 0x00, 0x49, 0x45, 0x4e, 0x44, 0xae, 0x42, 0x60, 0x82};
}

// Returns copies that the caller owns, so tests may damage them freely.
ShowStreams builtinStreams() {
  ShowStreams s;
  s.records.assign(builtinRecordStream, builtinRecordStream + builtinRecordStreamBytes);
  s.values.assign(builtinValueStream, builtinValueStream + builtinValueStreamBytes);
  s.imageSizes.assign(builtinImageSizeTable, builtinImageSizeTable + builtinImageSizeTableBytes);
  s.png.assign(builtinPngStream, builtinPngStream + builtinPngStreamBytes);
  return s;
}
