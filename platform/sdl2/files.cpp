// files.cpp — the SDL2 backend's file stamps (POSIX stat).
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
