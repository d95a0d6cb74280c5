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

#ifdef SHOW_FUZZ
// Fuzzing builds only: when set, fatalStop calls it after its message instead of ending the
// process, so that a fuzz target can count a clean refusal as a pass. It must not return
// (it throws or jumps back into the target).
extern void (*fatalStopHook)();
#endif
