// music_file.cpp — the path of the soundtrack installed with the player.
#include "audio/music_file.h"

#include <cstring>

#include "platform/platform.h"

#ifndef SHOW_INSTALLED_MUSIC
#error "audio/CMakeLists.txt defines SHOW_INSTALLED_MUSIC from the install layout"
#endif

bool installedMusicPath(char* path, size_t bytes) {
  char folder[4096];
  if (!platformExecutableDirectory(folder, sizeof folder)) return false;
  const char* rest = SHOW_INSTALLED_MUSIC;
  size_t length = std::strlen(folder);
  // "../" steps up from the folder by hand, so that the path says where the file is.
  while (std::strncmp(rest, "../", 3) == 0) {
    while (length > 0 && folder[length - 1] != '/' && folder[length - 1] != '\\') --length;
    if (length == 0) return false;
    --length;
    rest += 3;
  }
  size_t restLength = std::strlen(rest);
  if (length + 1 + restLength >= bytes) return false;
  std::memcpy(path, folder, length);
  // The folder's own separator, so that a Windows path reads as one.
  path[length] = std::strchr(folder, '\\') ? '\\' : '/';
  std::memcpy(path + length + 1, rest, restLength + 1);
  return true;
}
