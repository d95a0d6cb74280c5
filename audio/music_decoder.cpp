// music_decoder.cpp — whole-stream decoding of Ogg Vorbis into 16-bit samples; stb_vorbis on our heap.
#include "audio/music_decoder.h"

// Everything the decoder includes comes first, so that the allocation macros below cannot
// reach the C library's own declarations.
#include <alloca.h>
#include <climits>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "audio/ogg_pages.h"
#include "core/memory.h"

namespace {

// Every block the decoder takes is kept on a list, so that whatever it leaves behind (its
// error paths do not all free their set-up blocks) is released once the stream is closed.
// Blocks come from the heap through the calls that report a refusal, so a stream that asks
// for absurd sizes fails as "out of memory" instead of stopping the player. Decoding runs on
// one thread at a time.
struct alignas(16) DecoderBlock {
  DecoderBlock* previous;
  DecoderBlock* next;
};

DecoderBlock liveBlocks = {&liveBlocks, &liveBlocks};

void linkBlock(DecoderBlock* block) {
  block->previous = &liveBlocks;
  block->next = liveBlocks.next;
  liveBlocks.next->previous = block;
  liveBlocks.next = block;
}

void unlinkBlock(DecoderBlock* block) {
  block->previous->next = block->next;
  block->next->previous = block->previous;
}

void* decoderAlloc(size_t bytes) {
  if (bytes > SIZE_MAX - sizeof(DecoderBlock)) return nullptr;
  auto* block = static_cast<DecoderBlock*>(memTryAlloc(sizeof(DecoderBlock) + bytes));
  if (!block) return nullptr;
  linkBlock(block);
  return block + 1;
}

void* decoderRealloc(void* pointer, size_t bytes) {
  if (!pointer) return decoderAlloc(bytes);
  if (bytes > SIZE_MAX - sizeof(DecoderBlock)) return nullptr;
  DecoderBlock* block = static_cast<DecoderBlock*>(pointer) - 1;
  unlinkBlock(block);
  auto* grown = static_cast<DecoderBlock*>(memTryRealloc(block, sizeof(DecoderBlock) + bytes));
  if (!grown) {
    linkBlock(block);
    return nullptr;
  }
  linkBlock(grown);
  return grown + 1;
}

void decoderFree(void* pointer) {
  if (!pointer) return;
  DecoderBlock* block = static_cast<DecoderBlock*>(pointer) - 1;
  unlinkBlock(block);
  memFree(block);
}

void releaseDecoderBlocks() {
  while (liveBlocks.next != &liveBlocks) decoderFree(liveBlocks.next + 1);
}

}  // namespace

// The decoder's mathematics stays with the C library: its set-up tables need double
// precision, and the player's own math runtime is single precision.
#define malloc(bytes) decoderAlloc(bytes)
#define realloc(block, bytes) decoderRealloc(block, bytes)
#define free(block) decoderFree(block)
#define STB_VORBIS_NO_STDIO
#define STB_VORBIS_NO_PUSHDATA_API
#include <stb/stb_vorbis.h>
#undef malloc
#undef realloc
#undef free

namespace {

void closeStream(stb_vorbis* stream) {
  if (stream) stb_vorbis_close(stream);
  releaseDecoderBlocks();
}

uint32_t readLittle32(const uint8_t* at) {
  return static_cast<uint32_t>(at[0]) | static_cast<uint32_t>(at[1]) << 8 |
         static_cast<uint32_t>(at[2]) << 16 | static_cast<uint32_t>(at[3]) << 24;
}

// The decoder takes the comment header's lengths and count on trust: a count beyond what the
// packet holds makes it overrun the list it sizes from it, and a length beyond the packet
// makes it read on past the end. Every one must fit the packet.
bool commentsFit(const uint8_t* packet, int size) {
  const uint8_t signature[] = {3, 'v', 'o', 'r', 'b', 'i', 's'};
  if (size < 7 || std::memcmp(packet, signature, sizeof signature) != 0) return false;
  int at = 7;
  auto lengthFits = [&](uint32_t* value) {
    if (size - at < 4) return false;
    *value = readLittle32(packet + at);
    at += 4;
    return *value <= static_cast<uint32_t>(size - at);
  };
  uint32_t vendorLength = 0;
  if (!lengthFits(&vendorLength)) return false;
  at += static_cast<int>(vendorLength);
  if (size - at < 4) return false;
  uint32_t count = readLittle32(packet + at);
  at += 4;
  // The decoder's list takes eight bytes an entry, sized in an int.
  if (count > static_cast<uint32_t>(size - at) / 4 || count > INT_MAX / 8) return false;
  for (uint32_t i = 0; i < count; ++i) {
    uint32_t commentLength = 0;
    if (!lengthFits(&commentLength)) return false;
    at += static_cast<int>(commentLength);
  }
  return at < size && (packet[at] & 1);  // the framing bit
}

// 0 when the comment header (the stream's second packet) is sound, otherwise the decoder's
// failure result.
int checkCommentHeader(const uint8_t* bytes, int length) {
  int size = oggPacket(bytes, length, 1, nullptr, 0);
  if (size < 0) return -1;
  auto* packet = static_cast<uint8_t*>(memTryAlloc(static_cast<size_t>(size) + 1));
  if (!packet) return -2;
  oggPacket(bytes, length, 1, packet, size);
  bool fits = commentsFit(packet, size);
  memFree(packet);
  return fits ? 0 : -1;
}

}  // namespace

int decodeMusic(const uint8_t* bytes, int length, int* channels, int16_t** samples) {
  if (!oggPagesIntact(bytes, length)) return -1;
  if (int failure = checkCommentHeader(bytes, length)) return failure;
  int error = 0;
  stb_vorbis* stream = stb_vorbis_open_memory(bytes, length, &error, nullptr);
  if (!stream) {
    closeStream(nullptr);
    return error == VORBIS_outofmem ? -2 : -1;
  }
  int channelCount = stb_vorbis_get_info(stream).channels;

  // Room for the largest frame a packet can yield is kept free before each call, as a packet
  // that does not fit would be cut short.
  const size_t reserve = static_cast<size_t>(channelCount) * 4096;
  size_t capacity = reserve;
  size_t used = 0;
  auto* data = static_cast<int16_t*>(memTryAlloc(capacity * sizeof(int16_t)));
  if (!data) {
    closeStream(stream);
    return -2;
  }
  for (;;) {
    int room = static_cast<int>(capacity - used);
    int frames = stb_vorbis_get_frame_short_interleaved(stream, channelCount, data + used, room);
    if (frames == 0) break;
    used += static_cast<size_t>(frames) * channelCount;
    if (used + reserve > capacity) {
      // Sample counts are ints throughout the player.
      if (capacity > INT_MAX / 2) {
        memFree(data);
        closeStream(stream);
        return -2;
      }
      auto* grown = static_cast<int16_t*>(memTryRealloc(data, 2 * capacity * sizeof(int16_t)));
      if (!grown) {
        memFree(data);
        closeStream(stream);
        return -2;
      }
      data = grown;
      capacity *= 2;
    }
  }
  // A packet the decoder could not parse ends the frames early; that is a damaged stream.
  int streamError = stb_vorbis_get_error(stream);
  closeStream(stream);
  if (streamError != VORBIS__no_error) {
    memFree(data);
    return streamError == VORBIS_outofmem ? -2 : -1;
  }
  *channels = channelCount;
  *samples = data;
  return static_cast<int>(used / channelCount);
}
