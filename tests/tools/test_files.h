// test_files.h — scratch directories and files for the tool tests (the show facts test reads
// the built-in streams through it too).
#pragma once

#include <filesystem>
#include <string>
#include <vector>

#include "tools/showc/show_model.h"

// A fresh directory under the system's temporary directory, removed when the object goes.
struct ScratchDir {
  std::filesystem::path path;
  explicit ScratchDir(const std::string& name);
  ~ScratchDir();
  std::string file(const std::string& name) const { return (path / name).string(); }
};

// The smallest valid PNG file: the signature and one 1x1 RGBA picture.
std::vector<uint8_t> tinyPng();

// The four streams of the built-in show as the player embeds them.
ShowStreams builtinStreams();
