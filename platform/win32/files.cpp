// files.cpp — the Win32 backend's file stamps and kinds (kernel32).
#include <windows.h>

#include "platform/platform.h"

bool platformFileStamp(const char* path, PlatformFileStamp* stamp) {
  WIN32_FILE_ATTRIBUTE_DATA data;
  if (!path || !stamp || !GetFileAttributesExA(path, GetFileExInfoStandard, &data) ||
      (data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)) {
    return false;
  }
  stamp->modified =
      static_cast<uint64_t>(data.ftLastWriteTime.dwHighDateTime) << 32 | data.ftLastWriteTime.dwLowDateTime;
  stamp->bytes = static_cast<uint64_t>(data.nFileSizeHigh) << 32 | data.nFileSizeLow;
  return true;
}

PlatformFileKind platformFileKind(const char* path, uint64_t* bytes) {
  if (bytes) *bytes = 0;
  WIN32_FILE_ATTRIBUTE_DATA data;
  if (!path || !GetFileAttributesExA(path, GetFileExInfoStandard, &data)) return platformNoFile;
  if (data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) return platformDirectory;
  if (data.dwFileAttributes & FILE_ATTRIBUTE_DEVICE) return platformDeviceFile;
  if (bytes) *bytes = static_cast<uint64_t>(data.nFileSizeHigh) << 32 | data.nFileSizeLow;
  return platformRegularFile;
}
