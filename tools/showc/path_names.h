// path_names.h — the parts of a file path the show tools name things by.
#pragma once

#include <string>

std::string directoryOf(const std::string& path);  // "." for a bare file name
std::string baseName(const std::string& path);     // the name after the last '/'
