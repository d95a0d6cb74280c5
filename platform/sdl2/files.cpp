// files.cpp — the SDL2 backend's file stamps and kinds (POSIX stat).
#include <sys/stat.h>

#include "platform/platform.h"

bool platformFileStamp(const char* path, PlatformFileStamp* stamp) {
  struct stat status;
  if (!path || !stamp || stat(path, &status) != 0 || !S_ISREG(status.st_mode)) return false;
  // Nanoseconds: an editor that saves twice within a second still changes the stamp.
  stamp->modified = static_cast<uint64_t>(status.st_mtim.tv_sec) * 1000000000u +
                    static_cast<uint64_t>(status.st_mtim.tv_nsec);
  stamp->bytes = static_cast<uint64_t>(status.st_size);
  return true;
}

PlatformFileKind platformFileKind(const char* path, uint64_t* bytes) {
  if (bytes) *bytes = 0;
  struct stat status;
  if (!path || stat(path, &status) != 0) return platformNoFile;
  if (S_ISREG(status.st_mode)) {
    if (bytes) *bytes = static_cast<uint64_t>(status.st_size);
    return platformRegularFile;
  }
  if (S_ISDIR(status.st_mode)) return platformDirectory;
  if (S_ISFIFO(status.st_mode)) return platformNamedPipe;
  if (S_ISCHR(status.st_mode) || S_ISBLK(status.st_mode)) return platformDeviceFile;
  return platformOtherFile;
}
