// ogg_writer.h — Ogg Vorbis encoding of interleaved samples, in memory or into a file.
#pragma once

#include <cstdint>
#include <vector>

// One comment of the stream, such as {"TITLE", "..."}.
struct VorbisTag {
  const char* name;
  const char* value;
};

// What to encode the samples as; zero and null mean the soundtrack's own choices.
struct VorbisFormat {
  int channels = 2;
  int rate = 44100;
  uint32_t serial = 0x46514c5a;  // a fixed serial keeps the file the same on every build
  float quality = 0.6f;          // about 190 kbit/s for stereo: transparent for synthesized material
  std::vector<VorbisTag> tags;
};

// Encodes interleaved floats (−1 to 1) into a whole Ogg Vorbis file of one logical stream;
// the headers end on a page of their own. Empty when the encoder refuses the format.
std::vector<uint8_t> encodeVorbis(const std::vector<float>& interleaved, const VorbisFormat& format);

// Encodes interleaved stereo floats at 44100 Hz into an Ogg Vorbis file. False, with a
// message on standard error, when the encoder or the file refuses.
bool writeOggVorbis(const char* path, const std::vector<float>& stereo);
