// files.cpp — the Win32 backend's file stamps and kinds (kernel32).
#include <windows.h>

#include "platform/platform.h"

namespace {

// What a path names, as the handle to it tells: its kind, and for a regular file its time
// written and length.
struct FileFacts {
  PlatformFileKind kind;
  uint64_t modified;  // FILETIME units of 100 ns
  uint64_t bytes;
};

// A named pipe is told by its name alone: opening one, even without access, takes one of the
// server's instances.
bool namesAPipe(const char* path) {
  const char* prefix = "\\\\.\\pipe\\";
  for (int i = 0; prefix[i]; ++i) {
    char c = path[i] == '/' ? '\\' : path[i];
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    if (c != prefix[i]) return false;
  }
  return true;
}

FileFacts factsOf(const char* path) {
  FileFacts facts = {platformNoFile, 0, 0};
  if (!path) return facts;
  if (namesAPipe(path)) {
    facts.kind = platformNamedPipe;
    return facts;
  }
  // No access asked: only the metadata is read, and a device (CON, NUL, COM1) is opened without
  // being read; a folder opens only with backup semantics.
  HANDLE file = CreateFileA(path, 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                            OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
  if (file == INVALID_HANDLE_VALUE) return facts;
  BY_HANDLE_FILE_INFORMATION information;
  switch (GetFileType(file)) {
    case FILE_TYPE_DISK:
      if (!GetFileInformationByHandle(file, &information)) break;
      if (information.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) {
        facts.kind = platformDirectory;
      } else {
        facts.kind = platformRegularFile;
        facts.modified = static_cast<uint64_t>(information.ftLastWriteTime.dwHighDateTime) << 32 |
                         information.ftLastWriteTime.dwLowDateTime;
        facts.bytes = static_cast<uint64_t>(information.nFileSizeHigh) << 32 | information.nFileSizeLow;
      }
      break;
    case FILE_TYPE_CHAR:
      facts.kind = platformDeviceFile;
      break;
    case FILE_TYPE_PIPE:
      facts.kind = platformNamedPipe;
      break;
    default:
      facts.kind = platformOtherFile;
      break;
  }
  CloseHandle(file);
  return facts;
}

}  // namespace

bool platformFileStamp(const char* path, PlatformFileStamp* stamp) {
  if (!stamp) return false;
  FileFacts facts = factsOf(path);
  if (facts.kind != platformRegularFile) return false;
  stamp->modified = facts.modified;
  stamp->bytes = facts.bytes;
  return true;
}

PlatformFileKind platformFileKind(const char* path, uint64_t* bytes) {
  FileFacts facts = factsOf(path);
  if (bytes) *bytes = facts.kind == platformRegularFile ? facts.bytes : 0;
  return facts.kind;
}
