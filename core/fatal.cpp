// fatal.cpp — owns the message format and exit code of an orderly stop, and of a notice.
#include "core/fatal.h"

#include <cstdarg>
#include <cstdio>

#include "platform/platform.h"

namespace {

// "show: ", the message and a newline, cut to one line of at most 1 KiB.
void writeShowLine(const char* format, va_list arguments) {
  char message[1024];
  int prefix = std::snprintf(message, sizeof message, "show: ");
  std::vsnprintf(message + prefix, sizeof message - prefix - 1, format, arguments);
  size_t length = 0;
  while (message[length] && length < sizeof message - 2) ++length;
  message[length] = '\n';
  message[length + 1] = 0;
  platformWriteError(message);
}

}  // namespace

void (*fatalStopHook)() = nullptr;

void fatalStop(const char* format, ...) {
  va_list arguments;
  va_start(arguments, format);
  writeShowLine(format, arguments);
  va_end(arguments);
  if (fatalStopHook) fatalStopHook();
  platformExitProcess(1);
}

void showNotice(const char* format, ...) {
  va_list arguments;
  va_start(arguments, format);
  writeShowLine(format, arguments);
  va_end(arguments);
}
