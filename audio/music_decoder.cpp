// music_decoder.cpp — whole-stream decoding of Ogg Vorbis into 16-bit samples through libvorbisfile.
#include "audio/music_decoder.h"

#include <vorbis/vorbisfile.h>

#include <climits>
#include <cstdio>
#include <cstring>

#include "audio/ogg_pages.h"
#include "core/memory.h"

namespace {

// The file image that the decoder reads through its callbacks, as if it were a file.
struct MemoryFile {
  const uint8_t* bytes;
  size_t length;
  size_t position;
};

size_t readMemory(void* out, size_t size, size_t count, void* source) {
  auto* file = static_cast<MemoryFile*>(source);
  if (size == 0) return 0;
  size_t items = (file->length - file->position) / size;
  if (items > count) items = count;
  std::memcpy(out, file->bytes + file->position, items * size);
  file->position += items * size;
  return items;
}

int seekMemory(void* source, ogg_int64_t offset, int whence) {
  auto* file = static_cast<MemoryFile*>(source);
  ogg_int64_t base = whence == SEEK_SET   ? 0
                     : whence == SEEK_CUR ? static_cast<ogg_int64_t>(file->position)
                     : whence == SEEK_END ? static_cast<ogg_int64_t>(file->length)
                                          : -1;
  if (base < 0 || offset < -base || offset > static_cast<ogg_int64_t>(file->length) - base) return -1;
  file->position = static_cast<size_t>(base + offset);
  return 0;
}

long tellMemory(void* source) { return static_cast<long>(static_cast<MemoryFile*>(source)->position); }

const ov_callbacks memoryCallbacks = {readMemory, seekMemory, nullptr, tellMemory};

uint32_t readLittle32(const uint8_t* at) {
  return static_cast<uint32_t>(at[0]) | static_cast<uint32_t>(at[1]) << 8 |
         static_cast<uint32_t>(at[2]) << 16 | static_cast<uint32_t>(at[3]) << 24;
}

// The decoder would pass over a first stream of another kind and play a later Vorbis stream;
// only the first logical stream is the music.
bool firstStreamIsVorbis(const uint8_t* bytes, int length) {
  const uint8_t signature[] = {1, 'v', 'o', 'r', 'b', 'i', 's'};
  uint8_t head[sizeof signature] = {};
  return oggPacket(bytes, length, 0, head, sizeof head) >= static_cast<int>(sizeof head) &&
         std::memcmp(head, signature, sizeof head) == 0;
}

int refuse(MusicDecodeReport& report, const char* why, int result = -1) {
  report.refusal = why;
  return result;
}

// Reads the first link of an open stream into a buffer sized from its stated length. Returns
// the frames decoded or the failure result.
int readFirstStream(OggVorbis_File& stream, int channels, int64_t maxSamples, MusicDecodeReport& report,
                    int16_t** samples) {
  ogg_int64_t stated = ov_pcm_total(&stream, 0);
  if (stated < 0) return refuse(report, "its length cannot be read from its pages");
  if (stated == 0) return refuse(report, "it holds no sound");
  if (stated > maxSamples / channels) return refuse(report, "it is longer than the player holds");
  // Straight after opening a file of several streams, the decoder may name the wrong stream
  // for what it reads first; a seek to the start sets its position and stream.
  if (ov_pcm_seek(&stream, 0) != 0) return refuse(report, "its start cannot be found");
  const size_t capacity = static_cast<size_t>(stated) * static_cast<size_t>(channels);
  auto* data = static_cast<int16_t*>(memTryAlloc(capacity * sizeof(int16_t)));
  if (!data) return refuse(report, "out of memory for its decoded samples", -2);

  const size_t frameBytes = static_cast<size_t>(channels) * sizeof(int16_t);
  size_t usedBytes = 0;
  const size_t capacityBytes = capacity * sizeof(int16_t);
  while (usedBytes < capacityBytes) {
    size_t room = capacityBytes - usedBytes;
    int ask = room > (1u << 20) ? (1 << 20) : static_cast<int>(room);
    int link = 0;
    long got = ov_read(&stream, reinterpret_cast<char*>(data) + usedBytes, ask, 0, 2, 1, &link);
    // Samples of a chained stream after the first are not the music.
    if (got == 0 || link != 0) break;
    if (got < 0) {
      memFree(data);
      return refuse(report,
                    got == OV_HOLE ? "pages of its first stream are missing" : "an audio packet is damaged");
    }
    usedBytes += static_cast<size_t>(got);
  }
  // The pages' positions state the length; a stream that decodes to fewer frames keeps what
  // it has, one that decodes to more is cut at the stated end.
  size_t frames = usedBytes / frameBytes;
  if (frames == 0) {
    memFree(data);
    return refuse(report, "it holds no sound");
  }
  if (frames < static_cast<size_t>(stated)) {
    if (auto* shrunk = static_cast<int16_t*>(memTryRealloc(data, frames * frameBytes))) data = shrunk;
  }
  *samples = data;
  return static_cast<int>(frames);
}

// Opens and decodes bytes that hold the first logical stream only.
int decodeFirstStream(const uint8_t* bytes, int length, int* channels, int16_t** samples,
                      MusicDecodeReport& said, int64_t maxSamples) {
  MemoryFile file = {bytes, static_cast<size_t>(length), 0};
  OggVorbis_File stream;
  int opened = ov_open_callbacks(&file, &stream, nullptr, 0, memoryCallbacks);
  if (opened != 0)
    return refuse(said,
                  opened == OV_EFAULT ? "out of memory for its headers" : "its Vorbis headers are damaged",
                  opened == OV_EFAULT ? -2 : -1);
  int result = -1;
  const vorbis_info* info = ov_info(&stream, 0);
  if (!info || info->channels < 1) {
    result = refuse(said, "its Vorbis headers are damaged");
  } else if (ov_serialnumber(&stream, 0) !=
             static_cast<long>(static_cast<int32_t>(readLittle32(bytes + 14)))) {
    result = refuse(said, "its first logical stream is not Vorbis");
  } else {
    said.sampleRate = static_cast<int>(info->rate);
    result = readFirstStream(stream, info->channels, maxSamples, said, samples);
    if (result >= 0) *channels = info->channels;
  }
  ov_clear(&stream);
  return result;
}

}  // namespace

int decodeMusic(const uint8_t* bytes, int length, int* channels, int16_t** samples, MusicDecodeReport* report,
                int64_t maxSamples) {
  MusicDecodeReport ignored;
  MusicDecodeReport& said = report ? *report : ignored;
  said = MusicDecodeReport{};
  if (length == 0) return refuse(said, "it is empty");
  if (!oggPagesIntact(bytes, length))
    return refuse(said, "it is not whole Ogg pages with correct checksums (damaged or truncated)");
  said.logicalStreams = oggLogicalStreams(bytes, length);
  if (!firstStreamIsVorbis(bytes, length)) return refuse(said, "its first logical stream is not Vorbis");
  if (said.logicalStreams == 1) return decodeFirstStream(bytes, length, channels, samples, said, maxSamples);
  // The decoder gets the first stream's pages alone: given more, it opens every later link of
  // a chain, and where a later one is damaged it refuses the whole file and leaks the headers
  // of the links before.
  auto* own = static_cast<uint8_t*>(memTryAlloc(static_cast<size_t>(length)));
  if (!own) return refuse(said, "out of memory for its first stream", -2);
  int result =
      decodeFirstStream(own, oggFirstStreamPages(bytes, length, own), channels, samples, said, maxSamples);
  memFree(own);
  return result;
}
