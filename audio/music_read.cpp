// music_read.cpp — the music file's checks and its one read.
#include "audio/music_read.h"

#include <cerrno>
#include <cstdio>

#include "core/memory.h"
#include "platform/platform.h"

// Kind and size are checked by path first, then the file is opened, measured by seeking, and read
// in one call. Each failure closes and frees what was taken by then and leaves the length 0.
uint8_t* readMusicFile(const char* path, int* length, MusicFileRefusal* refusal) {
  *length = 0;
  *refusal = MusicFileRefusal{};
  uint64_t size = 0;
  PlatformFileKind kind = platformFileKind(path, &size);
  const char* notRegular = kind == platformDirectory    ? "it is a directory"
                           : kind == platformNamedPipe  ? "it is a named pipe, not a regular file"
                           : kind == platformDeviceFile ? "it is a device, not a regular file"
                           : kind == platformOtherFile  ? "it is not a regular file"
                                                        : nullptr;
  if (notRegular) {
    std::snprintf(refusal->reason, sizeof refusal->reason, "%s", notRegular);
    return nullptr;
  }
  // A file of exactly 268435456 bytes passes; the shift by 20 prints the bound as 256.
  if (kind == platformRegularFile && size > static_cast<uint64_t>(maxMusicFileBytes)) {
    std::snprintf(refusal->reason, sizeof refusal->reason,
                  "%llu bytes is larger than the %d MiB the player reads",
                  static_cast<unsigned long long>(size), maxMusicFileBytes >> 20);
    return nullptr;
  }
  // A missing file is left to the open, which says why.
  std::FILE* file = std::fopen(path, "rb");
  if (!file) {
    refusal->missing = true;
    // Taken before any other call can overwrite errno; readMusicOrSayWhy tries the installed copy
    // only on ENOENT.
    refusal->openError = errno;
    return nullptr;
  }
  // Replaced since it was looked at: the length read now is the one that counts.
  long at = -1;
  if (std::fseek(file, 0, SEEK_END) == 0) at = std::ftell(file);
  // A failed seek or tell leaves −1. Without the seek back, the read would begin at the end and
  // get nothing.
  if (at < 0 || std::fseek(file, 0, SEEK_SET) != 0) {
    std::fclose(file);
    std::snprintf(refusal->reason, sizeof refusal->reason, "its length cannot be read");
    return nullptr;
  }
  // The bound also keeps the length within int for the cast at the end.
  if (at > maxMusicFileBytes) {
    std::fclose(file);
    std::snprintf(refusal->reason, sizeof refusal->reason,
                  "%ld bytes is larger than the %d MiB the player reads", at, maxMusicFileBytes >> 20);
    return nullptr;
  }
  // An empty file still asks for one byte, so it yields a block with length 0, which decodeMusic
  // refuses as empty.
  auto* bytes = static_cast<uint8_t*>(memTryAlloc(static_cast<size_t>(at) + 1));
  if (!bytes) {
    std::fclose(file);
    std::snprintf(refusal->reason, sizeof refusal->reason, "out of memory for its %ld bytes", at);
    return nullptr;
  }
  size_t read = std::fread(bytes, 1, static_cast<size_t>(at), file);
  // Asked before the close ends the stream. A short read without an error is kept, with the length
  // actually read.
  bool failed = std::ferror(file) != 0;
  std::fclose(file);
  if (failed) {
    memFree(bytes);
    std::snprintf(refusal->reason, sizeof refusal->reason, "a read failed");
    return nullptr;
  }
  *length = static_cast<int>(read);
  return bytes;
}
