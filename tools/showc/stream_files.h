// stream_files.h — the four streams as files: the raw stream files the tools exchange and the
// C++ source that embeds them in the player.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "tools/showc/show_model.h"

// The file names of the raw streams inside a directory.
extern const char* const recordFileName;
extern const char* const valueFileName;
extern const char* const imageSizeFileName;
extern const char* const pngFileName;

// A path as a message shows it: a NUL byte written as \0 so the text after it is not lost.
std::string shownPath(const std::string& path);
// The largest show text read: 16 MiB, over a hundred times the built-in show's. Reading one
// costs about ten times its size, so a text of gigabytes is refused before it is read.
constexpr uint64_t maxShowTextBytes = 16ull << 20;
// The largest file of any other kind read (streams, pictures): 4 GiB, what the streams' 32-bit
// sizes can count.
constexpr uint64_t maxStreamFileBytes = 4ull << 30;

// Reads a whole regular file of at most maxBytes; returns why it could not ("it is a
// directory", "... bytes is larger than ..."), or "" when it did.
std::string readFileBytes(const std::string& path, std::vector<uint8_t>& bytes,
                          uint64_t maxBytes = maxStreamFileBytes);
// Throws ShowError when unreadable or larger than maxBytes.
std::vector<uint8_t> readBinaryFile(const std::string& path, uint64_t maxBytes = maxStreamFileBytes);
void writeBinaryFile(const std::string& path, const std::vector<uint8_t>& bytes);
std::string readTextFile(const std::string& path);
void writeTextFile(const std::string& path, const std::string& text);

void writeStreamFiles(const std::string& dir, const ShowStreams& streams);
ShowStreams readStreamFiles(const std::string& dir);

// The definitions that data/show_streams.h declares, as C++ source text.
std::string streamsAsCpp(const ShowStreams& streams, const std::string& sourceName);
