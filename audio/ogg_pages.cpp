// ogg_pages.cpp — the integrity check of an Ogg file's page structure.
#include "audio/ogg_pages.h"

#include <cstring>

namespace {

// Walks a byte buffer page by page, taking each step's length from pageSize, which adds up the
// page's own lacing table. oggPagesIntact tests the capture pattern, version and checksum of the
// pages; the other walks test only that a page fits, so their results mean something only for
// bytes that passed it. The serial number at byte 14 of the first page decides which pages belong
// to the first stream, since pages of other streams may lie between them. Nothing is kept between
// calls.
const int pageHeaderBytes = 27;  // before the lacing table
const uint8_t endOfStreamFlag = 0x04;

// CRC-32 with polynomial 0x04C11DB7, no reflection, initial value 0 and no final inversion,
// over the page with its checksum field read as zero.
uint32_t pageChecksum(const uint8_t* page, int bytes) {
  uint32_t crc = 0;
  for (int i = 0; i < bytes; ++i) {
    uint8_t byte = (i >= 22 && i < 26) ? 0 : page[i];
    crc ^= static_cast<uint32_t>(byte) << 24;
    for (int bit = 0; bit < 8; ++bit) crc = (crc & 0x80000000u) ? (crc << 1) ^ 0x04C11DB7u : crc << 1;
  }
  return crc;
}

uint32_t readLittle32(const uint8_t* at) {
  return static_cast<uint32_t>(at[0]) | static_cast<uint32_t>(at[1]) << 8 |
         static_cast<uint32_t>(at[2]) << 16 | static_cast<uint32_t>(at[3]) << 24;
}

// The size of the page at the start of `left` bytes, header and body; −1 when it is cut short.
int pageSize(const uint8_t* page, int left) {
  // The count at byte 26 may be read only once 27 bytes are known to be there, and the lacing
  // table only once it fits too.
  if (left < pageHeaderBytes) return -1;
  int segments = page[26];
  if (left < pageHeaderBytes + segments) return -1;
  int bytes = pageHeaderBytes + segments;
  // Lacing values 255 and 10 give 27 + 2 + 265 = 294 bytes. The largest page is 27 + 255 + 255 ×
  // 255 = 65307, so the sum cannot overflow.
  for (int i = 0; i < segments; ++i) bytes += page[pageHeaderBytes + i];
  return bytes <= left ? bytes : -1;
}

}  // namespace

bool oggPagesIntact(const uint8_t* bytes, int length) {
  if (!bytes || length <= 0) return false;
  int offset = 0;
  bool firstStreamEnded = false;
  uint32_t firstSerial = 0;
  while (offset < length) {
    const uint8_t* page = bytes + offset;
    int pageBytes = pageSize(page, length - offset);
    if (pageBytes < 0) return false;
    if (page[0] != 'O' || page[1] != 'g' || page[2] != 'g' || page[3] != 'S' || page[4] != 0) return false;
    if (pageChecksum(page, pageBytes) != readLittle32(page + 22)) return false;
    uint32_t serial = readLittle32(page + 14);
    if (offset == 0) firstSerial = serial;
    if (serial == firstSerial && (page[5] & endOfStreamFlag)) firstStreamEnded = true;
    offset += pageBytes;
  }
  // A file cut exactly between two pages passes every test above; only the missing end flag gives
  // it away.
  return firstStreamEnded;
}

int oggLogicalStreams(const uint8_t* bytes, int length) {
  if (!bytes) return 0;
  const int most = 1000;
  uint32_t serials[most];
  int count = 0;
  int offset = 0;
  // The count is tested first, which keeps the store below inside the array. At the end of the
  // bytes pageSize gets 0 and returns −1, ending the walk.
  for (int pageBytes; count < most && (pageBytes = pageSize(bytes + offset, length - offset)) > 0;
       offset += pageBytes) {
    uint32_t serial = readLittle32(bytes + offset + 14);
    bool known = false;
    for (int i = 0; i < count && !known; ++i) known = serials[i] == serial;
    if (!known) serials[count++] = serial;
  }
  return count;
}

int oggPacket(const uint8_t* bytes, int length, int index, uint8_t* out, int capacity) {
  if (!bytes || length < pageHeaderBytes) return -1;
  const uint32_t firstSerial = readLittle32(bytes + 14);
  int packet = 0;
  int size = 0;
  int offset = 0;
  while (offset <= length - pageHeaderBytes) {
    const uint8_t* page = bytes + offset;
    int pageBytes = pageSize(page, length - offset);
    if (pageBytes < 0) return -1;
    int segments = page[26];
    int body = offset + pageHeaderBytes + segments;
    if (readLittle32(page + 14) == firstSerial) {
      for (int i = 0; i < segments; ++i) {
        int lacing = page[pageHeaderBytes + i];
        if (packet == index) {
          int room = capacity - size;
          if (room > 0)
            std::memcpy(out + size, bytes + body, static_cast<size_t>(lacing < room ? lacing : room));
          // Counts the whole segment even when little or none of it was copied: a 30-byte packet
          // with a capacity of 7 copies 7 and returns 30.
          size += lacing;
        }
        body += lacing;
        // A lacing value below 255 ends the packet; 255 carries it on, across pages too.
        if (lacing < 255) {
          // A 255-byte packet has lacing values 255 and 0, so the closing 0 adds nothing and
          // returns 255.
          if (packet == index) return size;
          packet += 1;
        }
      }
    }
    offset += pageBytes;
  }
  return -1;
}

int oggFirstStreamPages(const uint8_t* bytes, int length, uint8_t* out) {
  if (!bytes || length < pageHeaderBytes) return 0;
  const uint32_t firstSerial = readLittle32(bytes + 14);
  int copied = 0;
  for (int offset = 0, pageBytes; (pageBytes = pageSize(bytes + offset, length - offset)) > 0;
       offset += pageBytes) {
    if (readLittle32(bytes + offset + 14) != firstSerial) continue;
    std::memcpy(out + copied, bytes + offset, static_cast<size_t>(pageBytes));
    copied += pageBytes;
  }
  return copied;
}
