// show_streams.h — the built-in show description as its four little-endian streams, compiled
// at build time from data/show.txt by tools/showc.
#pragma once

#include <cstdint>

// Each stream is the exact byte sequence of its format (little-endian whatever the host), so a
// reader decodes entries from bytes and never casts these arrays to wider types.

// 16-bit unsigned entries: counts, type ids, component counts, clip modes, tracks, key flags,
// image array count, links.
extern const uint8_t builtinRecordStream[];
extern const uint32_t builtinRecordStreamBytes;

// 32-bit floats: clip start deltas and lengths, key time deltas, key values, defaults.
extern const uint8_t builtinValueStream[];
extern const uint32_t builtinValueStreamBytes;

// 32-bit unsigned entries: per image array its layer count, then one PNG byte size per layer.
extern const uint8_t builtinImageSizeTable[];
extern const uint32_t builtinImageSizeTableBytes;

// The PNG files of every layer of every image array, back to back.
extern const uint8_t builtinPngStream[];
extern const uint32_t builtinPngStreamBytes;
