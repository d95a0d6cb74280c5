// ogg_fixture.cpp — Ogg Vorbis files made in memory for tests and fuzzing seeds, and page surgery.
#include "tests/support/ogg_fixture.h"

#include <cmath>
#include <cstring>

#include "tools/soundtrack/ogg_writer.h"

namespace {

// CRC-32 of an Ogg page: polynomial 0x04C11DB7, not reflected, initial value 0, the checksum
// field read as zero.
uint32_t pageChecksum(const uint8_t* page, size_t bytes) {
  uint32_t crc = 0;
  for (size_t i = 0; i < bytes; ++i) {
    // Bytes 22 to 25 are the checksum field itself; taking them as zero gives the same result
    // whether or not the page is already sealed.
    crc ^= static_cast<uint32_t>(i >= 22 && i < 26 ? 0 : page[i]) << 24;
    for (int bit = 0; bit < 8; ++bit) crc = (crc & 0x80000000u) ? (crc << 1) ^ 0x04C11DB7u : crc << 1;
  }
  return crc;
}

// The size of the whole page at `at`, or 0 when it is cut short.
size_t pageSize(const uint8_t* bytes, size_t length, size_t at) {
  // The fixed header is 27 bytes, its last one the number of segments, and one length byte per
  // segment follows. Two segments of 255 and 10 bytes give 27 + 2 + 265 = 294.
  if (at + 27 > length) return 0;
  size_t segments = bytes[at + 26];
  if (at + 27 + segments > length) return 0;
  size_t size = 27 + segments;
  for (size_t i = 0; i < segments; ++i) size += bytes[at + 27 + i];
  return at + size <= length ? size : 0;
}

}  // namespace

std::vector<uint8_t> encodeVorbis(const std::vector<float>& interleaved, int channels, int rate,
                                  uint32_t serial, float quality) {
  // The title tag is the same for every caller, so only the arguments change the file.
  return encodeVorbis(interleaved, VorbisFormat{.channels = channels,
                                                .rate = rate,
                                                .serial = serial,
                                                .quality = quality,
                                                .tags = {{"TITLE", "test tone"}}});
}

std::vector<float> sineWaves(const std::vector<double>& frequencies, int rate, int frames, float amplitude) {
  const double pi = 3.14159265358979323846;
  std::vector<float> out;
  out.reserve(frequencies.size() * static_cast<size_t>(frames));
  // Frames are the outer loop, which interleaves the channels: two frequencies give left, right,
  // left, right. A frequency of rate / 4 runs through 0, 1, 0, -1 times the amplitude.
  for (int i = 0; i < frames; ++i)
    for (double f : frequencies)
      out.push_back(amplitude * static_cast<float>(std::sin(2 * pi * f * i / rate)));
  return out;
}

std::vector<std::vector<uint8_t>> splitOggPages(const std::vector<uint8_t>& bytes) {
  std::vector<std::vector<uint8_t>> pages;
  size_t at = 0;
  // A whole page has at least 27 bytes, so the loop moves on each time; at the end of the data the
  // size is 0 and it stops.
  while (size_t size = pageSize(bytes.data(), bytes.size(), at)) {
    pages.emplace_back(bytes.begin() + static_cast<long>(at), bytes.begin() + static_cast<long>(at + size));
    at += size;
  }
  return pages;
}

std::vector<uint8_t> joinOggPages(const std::vector<std::vector<uint8_t>>& pages) {
  std::vector<uint8_t> joined;
  for (const std::vector<uint8_t>& page : pages) joined.insert(joined.end(), page.begin(), page.end());
  // Callers may have altered the pages, so the old checksums no longer hold.
  resealOggPages(joined.data(), joined.size());
  return joined;
}

void resealOggPages(uint8_t* bytes, size_t length) {
  size_t at = 0;
  while (size_t size = pageSize(bytes, length, at)) {
    if (std::memcmp(bytes + at, "OggS", 4) != 0) return;
    uint32_t crc = pageChecksum(bytes + at, size);
    // Stored lowest byte first: 0x11223344 becomes 44 33 22 11.
    for (int i = 0; i < 4; ++i) bytes[at + 22 + i] = static_cast<uint8_t>(crc >> (8 * i));
    at += size;
  }
}
