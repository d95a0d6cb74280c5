// stream_files.cpp — reading and writing the streams as raw files and as embedded C++ arrays.
#include "tools/showc/stream_files.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>

const char* const recordFileName = "records.bin";
const char* const valueFileName = "values.bin";
const char* const imageSizeFileName = "image_sizes.bin";
const char* const pngFileName = "png.bin";

std::string shownPath(const std::string& path) {
  std::string shown;
  for (char c : path) shown += c == '\0' ? std::string("\\0") : std::string(1, c);
  return shown;
}

std::string readFileBytes(const std::string& path, std::vector<uint8_t>& bytes, uint64_t maxBytes) {
  bytes.clear();
  // The C library would open the path cut at the NUL, a different file from the one named.
  if (path.find('\0') != std::string::npos) return "the path holds a NUL byte";
  std::error_code error;
  std::filesystem::file_status status = std::filesystem::status(path, error);
  if (error) return error.message();
  if (std::filesystem::is_directory(status)) return "it is a directory";
  if (!std::filesystem::is_regular_file(status)) return "it is not a regular file";
  // Checked before reading: a sparse file of gigabytes costs no disk, but reading it would.
  uint64_t size = std::filesystem::file_size(path, error);
  if (error) return error.message();
  if (size > maxBytes)
    return std::to_string(size) + " bytes is larger than the " + std::to_string(maxBytes >> 20) +
           " MiB it may be";
  std::unique_ptr<FILE, int (*)(FILE*)> file(std::fopen(path.c_str(), "rb"), std::fclose);
  if (!file) return std::strerror(errno);
  uint8_t chunk[65536];
  // Grown since it was looked at: what lies past the bound is not read.
  for (size_t got; (got = std::fread(chunk, 1, sizeof chunk, file.get())) > 0;) {
    bytes.insert(bytes.end(), chunk, chunk + got);
    if (bytes.size() > maxBytes) {
      bytes.clear();
      return "it grew past the " + std::to_string(maxBytes >> 20) + " MiB it may be while it was read";
    }
  }
  if (std::ferror(file.get())) {
    bytes.clear();
    return "a read failed";
  }
  return "";
}

std::vector<uint8_t> readBinaryFile(const std::string& path, uint64_t maxBytes) {
  std::vector<uint8_t> bytes;
  std::string why = readFileBytes(path, bytes, maxBytes);
  if (!why.empty()) throw ShowError("cannot read '" + shownPath(path) + "': " + why);
  return bytes;
}

void writeBinaryFile(const std::string& path, const std::vector<uint8_t>& bytes) {
  if (path.find('\0') != std::string::npos)
    throw ShowError("cannot write '" + shownPath(path) + "': the path holds a NUL byte");
  // Written aside and renamed, so a failed write never leaves a half file that a build would
  // take as up to date.
  std::string part = path + ".part";
  {
    errno = 0;
    std::ofstream out(part, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    out.close();
    if (!out) {
      std::string why = errno ? std::strerror(errno) : "a write failed";
      std::remove(part.c_str());
      throw ShowError("cannot write '" + path + "': " + why);
    }
  }
  if (std::rename(part.c_str(), path.c_str()) != 0) {
    std::string why = std::strerror(errno);
    std::remove(part.c_str());
    throw ShowError("cannot write '" + path + "': " + why);
  }
}

std::string readTextFile(const std::string& path) {
  std::vector<uint8_t> bytes = readBinaryFile(path, maxShowTextBytes);
  return std::string(bytes.begin(), bytes.end());
}

void writeTextFile(const std::string& path, const std::string& text) {
  writeBinaryFile(path, std::vector<uint8_t>(text.begin(), text.end()));
}

void writeStreamFiles(const std::string& dir, const ShowStreams& streams) {
  writeBinaryFile(dir + "/" + recordFileName, streams.records);
  writeBinaryFile(dir + "/" + valueFileName, streams.values);
  writeBinaryFile(dir + "/" + imageSizeFileName, streams.imageSizes);
  writeBinaryFile(dir + "/" + pngFileName, streams.png);
}

ShowStreams readStreamFiles(const std::string& dir) {
  ShowStreams s;
  s.records = readBinaryFile(dir + "/" + recordFileName);
  s.values = readBinaryFile(dir + "/" + valueFileName);
  s.imageSizes = readBinaryFile(dir + "/" + imageSizeFileName);
  s.png = readBinaryFile(dir + "/" + pngFileName);
  return s;
}

namespace {

void appendArray(std::string& out, const char* name, const std::vector<uint8_t>& bytes) {
  // Four-byte alignment lets a reader that wants to view entries in place do so.
  out += "alignas(4) const uint8_t ";
  out += name;
  out += "[] = {";
  if (bytes.empty()) out += "0";  // a C++ array cannot be empty; the byte count below stays 0
  char item[8];
  for (size_t i = 0; i < bytes.size(); ++i) {
    if (i % 24 == 0) out += "\n   ";
    std::snprintf(item, sizeof item, " %u,", bytes[i]);
    out += item;
  }
  out += "\n};\nconst uint32_t ";
  out += name;
  out += "Bytes = " + std::to_string(bytes.size()) + ";\n\n";
}

}  // namespace

std::string streamsAsCpp(const ShowStreams& streams, const std::string& sourceName) {
  std::string out = "// Generated by showc from " + sourceName + "; edit the show text, not this file.\n";
  out += "#include \"data/show_streams.h\"\n\n";
  appendArray(out, "builtinRecordStream", streams.records);
  appendArray(out, "builtinValueStream", streams.values);
  appendArray(out, "builtinImageSizeTable", streams.imageSizes);
  appendArray(out, "builtinPngStream", streams.png);
  return out;
}
