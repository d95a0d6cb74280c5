// ogg_writer.h — Ogg Vorbis encoding of the rendered soundtrack.
#pragma once

#include <vector>

// Encodes interleaved stereo floats at 44100 Hz into an Ogg Vorbis file. False, with a
// message on standard error, when the encoder or the file refuses.
bool writeOggVorbis(const char* path, const std::vector<float>& stereo);
