// main.cpp — renders the show's soundtrack and writes it as an Ogg Vorbis file.
#include <cstdio>
#include <string>

#include "tools/soundtrack/ogg_writer.h"
#include "tools/soundtrack/score.h"

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: soundtrack <output.ogg>\n");
    return 2;
  }
  std::vector<float> stereo = renderSoundtrack();
  // Written beside the target and renamed into place, so an interrupted build never leaves a
  // half-written file that looks up to date.
  std::string partial = std::string(argv[1]) + ".partial";
  if (!writeOggVorbis(partial.c_str(), stereo)) {
    std::remove(partial.c_str());
    return 1;
  }
  if (std::rename(partial.c_str(), argv[1]) != 0) {
    std::fprintf(stderr, "soundtrack: cannot move %s into place\n", argv[1]);
    std::remove(partial.c_str());
    return 1;
  }
  return 0;
}
