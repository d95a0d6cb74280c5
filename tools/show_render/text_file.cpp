// text_file.cpp — writing a text file under a temporary name and renaming it when complete.
#include "tools/show_render/text_file.h"

#include <cerrno>
#include <cstdio>
#include <cstring>

// Fills a sibling file first, so the rename stays within one directory and a failed write leaves
// an older file at path untouched.
bool writeTextFile(const std::string& path, const std::string& text, std::string& error) {
  std::string temporary = path + ".tmp";
  std::FILE* file = std::fopen(temporary.c_str(), "w");
  if (!file) {
    error = "cannot write " + path + ": " + std::strerror(errno);
    return false;
  }
  bool ok = std::fwrite(text.data(), 1, text.size(), file) == text.size() && std::ferror(file) == 0;
  // Buffered text may be written only at the close, so a full disk can first show here.
  if (std::fclose(file) != 0) ok = false;
  if (!ok || std::rename(temporary.c_str(), path.c_str()) != 0) {
    // Built before the remove, which may change errno.
    error = "cannot write " + path + ": " + std::strerror(errno);
    std::remove(temporary.c_str());
    return false;
  }
  return true;
}
