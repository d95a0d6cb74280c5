// make_seeds.cpp — writes the committed seed corpora that are not text: small Ogg Vorbis
// files for the music targets, and show texts compiled by showc framed as one fuzz input.
//   fuzz_make_seeds music DIR
//   fuzz_make_seeds frame STREAM_DIR OUT   (STREAM_DIR as written by showc --streams)
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "tests/support/ogg_fixture.h"

namespace {

std::vector<uint8_t> readFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

bool writeFile(const std::string& path, const std::vector<uint8_t>& bytes) {
  std::ofstream out(path, std::ios::binary);
  out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  return static_cast<bool>(out);
}

std::vector<uint8_t> tone(int channels, int rate, int frames, uint32_t serial) {
  std::vector<double> frequencies = {440.0, 660.0, 990.0, 1320.0};
  frequencies.resize(static_cast<size_t>(channels));
  // The lowest quality keeps the codebooks, and so the seeds, small.
  return encodeVorbis(sineWaves(frequencies, rate, frames, 0.5f), channels, rate, serial, -0.1f);
}

bool writeMusicSeeds(const std::string& dir) {
  std::vector<uint8_t> stereo = tone(2, 44100, 3000, 1);
  std::vector<uint8_t> mono = tone(1, 22050, 1500, 2);
  std::vector<uint8_t> chained = stereo;
  chained.insert(chained.end(), mono.begin(), mono.end());
  std::vector<std::vector<uint8_t>> a = splitOggPages(stereo), b = splitOggPages(mono), mixed;
  for (size_t i = 0; i < a.size() || i < b.size(); ++i) {
    if (i < a.size()) mixed.push_back(a[i]);
    if (i < b.size()) mixed.push_back(b[i]);
  }
  return writeFile(dir + "/stereo_44100.ogg", stereo) && writeFile(dir + "/mono_22050.ogg", mono) &&
         writeFile(dir + "/chained.ogg", chained) &&
         writeFile(dir + "/multiplexed.ogg", joinOggPages(mixed)) &&
         writeFile(dir + "/three_channels.ogg", tone(3, 48000, 1000, 3));
}

// Three little-endian lengths, then records, values and image sizes, then the PNG stream.
bool frameStreams(const std::string& streamDir, const std::string& out) {
  std::vector<uint8_t> parts[4] = {readFile(streamDir + "/records.bin"), readFile(streamDir + "/values.bin"),
                                   readFile(streamDir + "/image_sizes.bin"),
                                   readFile(streamDir + "/png.bin")};
  std::vector<uint8_t> framed;
  for (int p = 0; p < 3; ++p)
    for (int i = 0; i < 4; ++i) framed.push_back(static_cast<uint8_t>(parts[p].size() >> (8 * i)));
  for (const std::vector<uint8_t>& part : parts) framed.insert(framed.end(), part.begin(), part.end());
  return writeFile(out, framed);
}

}  // namespace

int main(int argc, char** argv) {
  bool ok = false;
  if (argc == 3 && !std::strcmp(argv[1], "music")) {
    ok = writeMusicSeeds(argv[2]);
  } else if (argc == 4 && !std::strcmp(argv[1], "frame")) {
    ok = frameStreams(argv[2], argv[3]);
  } else {
    std::fprintf(stderr, "usage: fuzz_make_seeds music DIR | frame STREAM_DIR OUT\n");
    return 2;
  }
  if (!ok) std::fprintf(stderr, "fuzz_make_seeds: writing failed\n");
  return ok ? 0 : 1;
}
