// fatal.cpp — owns the message format and exit code of an orderly stop.
#include "core/fatal.h"

#include <cstdarg>
#include <cstdio>

#include "platform/platform.h"

void fatalStop(const char* format, ...) {
  char message[1024];
  int prefix = std::snprintf(message, sizeof message, "show: ");
  va_list arguments;
  va_start(arguments, format);
  std::vsnprintf(message + prefix, sizeof message - prefix - 1, format, arguments);
  va_end(arguments);
  size_t length = 0;
  while (message[length] && length < sizeof message - 2) ++length;
  message[length] = '\n';
  message[length + 1] = 0;
  platformWriteError(message);
  platformExitProcess(1);
}
