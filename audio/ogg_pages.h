// ogg_pages.h — the integrity check of an Ogg file's page structure.
#pragma once

#include <cstdint>

// True when the bytes are whole Ogg pages, each with a correct checksum, and the first
// logical stream is closed by its end-of-stream page. Truncated and damaged files fail here,
// since the decoder itself passes over pages it cannot read and would play the rest.
bool oggPagesIntact(const uint8_t* bytes, int length);
// The number of logical streams (distinct serial numbers) among whole pages, chained or
// multiplexed; counting stops at 1000.
int oggLogicalStreams(const uint8_t* bytes, int length);
// Copies packet number `index` (0 for the first) of the first logical stream into `out`, at
// most `capacity` bytes of it, and returns its whole size; −1 when the stream has no such
// complete packet. Packets are joined across pages.
int oggPacket(const uint8_t* bytes, int length, int index, uint8_t* out, int capacity);
// Copies the pages of the first logical stream, in their order, to `out`, which has room for
// `length` bytes, and returns the bytes copied. Stops at the first page that is cut short.
int oggFirstStreamPages(const uint8_t* bytes, int length, uint8_t* out);
