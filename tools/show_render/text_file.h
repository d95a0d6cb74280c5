// text_file.h — text files (CSV tables) that appear whole or not at all.
#pragma once

#include <string>

// Writes text to path.tmp and renames it to path. False, with the reason, when it cannot be
// written; nothing is left behind then.
bool writeTextFile(const std::string& path, const std::string& text, std::string& error);
