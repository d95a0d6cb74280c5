// file_watch.cpp — saves seen as changes of a file's stamp.
#include "tools/show_preview/file_watch.h"

namespace {

// A stamp read now; false when there is no file.
bool stampOf(WatchedFile& file, PlatformFileStamp& stamp) {
  stamp = {};
  return platformFileStamp(file.path.c_str(), &stamp);
}

}  // namespace

void watchFiles(FileWatch& watch, const std::vector<std::string>& paths) {
  watch.files.clear();
  for (const std::string& path : paths) {
    WatchedFile file;
    file.path = path;
    file.exists = stampOf(file, file.stamp);
    watch.files.push_back(file);
  }
}

std::vector<size_t> changedFiles(FileWatch& watch) {
  std::vector<size_t> changed;
  for (size_t i = 0; i < watch.files.size(); ++i) {
    WatchedFile& file = watch.files[i];
    PlatformFileStamp stamp;
    bool exists = stampOf(file, stamp);
    if (exists == file.exists && stamp.modified == file.stamp.modified && stamp.bytes == file.stamp.bytes)
      continue;
    file.exists = exists;
    file.stamp = stamp;
    changed.push_back(i);
  }
  return changed;
}
