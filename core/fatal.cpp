// fatal.cpp — owns the message format and exit code of an orderly stop, and of a notice.
#include "core/fatal.h"

#include <cstdarg>
#include <cstdio>

#include "platform/platform.h"

namespace {

// "show: ", the message and a newline, cut to one line of at most 1 KiB, written into line;
// returns where the message itself starts in it.
const char* writeShowLine(char (&line)[1024], const char* format, va_list arguments) {
  int prefix = std::snprintf(line, sizeof line, "show: ");
  std::vsnprintf(line + prefix, sizeof line - prefix - 1, format, arguments);
  size_t length = 0;
  while (line[length] && length < sizeof line - 2) ++length;
  line[length] = '\n';
  line[length + 1] = 0;
  platformWriteError(line);
  line[length] = 0;
  return line + prefix;
}

}  // namespace

void (*fatalStopHook)(const char* message) = nullptr;

void fatalStop(const char* format, ...) {
  char line[1024];
  va_list arguments;
  va_start(arguments, format);
  const char* message = writeShowLine(line, format, arguments);
  va_end(arguments);
  if (fatalStopHook) fatalStopHook(message);
  platformExitProcess(1);
}

void showNotice(const char* format, ...) {
  char line[1024];
  va_list arguments;
  va_start(arguments, format);
  writeShowLine(line, format, arguments);
  va_end(arguments);
}
