// music_file.h — where the soundtrack is found: music.ogg in the working directory, or else the
// copy installed with the player.
#pragma once

#include <cstddef>

const char* const musicFileName = "music.ogg";  // relative: the working directory is searched

// The installed copy's absolute path: the executable's folder with installedMusicFromExecutable
// (from the install layout: "../share/fullqz-show/music.ogg" on Linux, "music.ogg" beside
// show.exe on Windows) after it, its leading ".." taken off the folder. False where the
// executable's folder is unknown or the path does not fit.
bool installedMusicPath(char* path, size_t bytes);
