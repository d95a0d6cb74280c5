// fuzz_refusal.h — a clean refusal of the code under test, counted as a pass: fatalStop's
// message is written as in the player, then the target gets control back.
#pragma once

#include "core/fatal.h"

// What the hook throws in place of ending the process.
struct FuzzRefusal {};

// Installs the hook once; every target that reaches fatalStop calls this at its start.
inline void catchFatalStops() {
  fatalStopHook = [](const char*) { throw FuzzRefusal{}; };
}
