// fatal.h — the orderly stop for input or resources the player cannot go on without, and the
// one-line notice for what it goes on without.
#pragma once

#include "platform/platform.h"

// Writes "show: <message>" and a newline to standard error and ends the process with exit
// code 1. printf-style; use it wherever bad input or a refused resource would otherwise crash.
[[noreturn]] void fatalStop(const char* format, ...) __attribute__((format(platformPrintfFormat, 1, 2)));

// Writes "show: <message>" and a newline to standard error and goes on: for input the player
// refuses or plays in part without stopping.
void showNotice(const char* format, ...) __attribute__((format(platformPrintfFormat, 1, 2)));

// When set, fatalStop calls it with the message (without "show: ") once it is written, instead
// of ending the process: a fuzz target counts a clean refusal as a pass, and the preview keeps
// its last good show after a refused edit. It must not return (it throws or jumps back to its
// caller). The player never sets it.
extern void (*fatalStopHook)(const char* message);
