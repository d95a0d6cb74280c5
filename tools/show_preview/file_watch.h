// file_watch.h — files watched for saves by their stamps, a few times a second.
#pragma once

#include <string>
#include <vector>

#include "platform/platform.h"

struct WatchedFile {
  std::string path;
  bool exists = false;
  PlatformFileStamp stamp = {};
};

struct FileWatch {
  std::vector<WatchedFile> files;
};

// Watches the paths from their present stamps on (a missing file is watched until it appears).
void watchFiles(FileWatch& watch, const std::vector<std::string>& paths);
// The indices of the files saved (or removed, or made) since the last call.
std::vector<size_t> changedFiles(FileWatch& watch);
