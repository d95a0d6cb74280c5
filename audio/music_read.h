// music_read.h — a music file read whole into memory after the checks that need no opening:
// a regular file, within the player's size bound.
#pragma once

#include <cstddef>
#include <cstdint>

// The largest music file read: 256 MiB, more than an hour of stereo Vorbis at its highest
// quality. The size is checked before anything is read.
const int maxMusicFileBytes = 256 << 20;

// Why a music file was not read.
struct MusicFileRefusal {
  bool missing = false;  // fopen failed: openError holds its errno
  int openError = 0;
  char reason[160] = {};  // otherwise one clause: "it is a directory", "<n> bytes is larger ..."
};

// The whole regular file at path in a block of its length + 1 bytes from memTryAlloc (the
// caller frees it), its length in *length; null, with the refusal filled in, when it is
// missing, not a regular file (a directory, a named pipe, a device), larger than
// maxMusicFileBytes, refused by the heap or unreadable. A named pipe or a device is refused
// before it is opened: opening a pipe waits for a writer, and a device may never end.
uint8_t* readMusicFile(const char* path, int* length, MusicFileRefusal* refusal);
