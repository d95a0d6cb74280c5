// gl_call_log.h — a record of the GL calls made between two points of a GL test.
#pragma once

#include <string>
#include <vector>

// Routes every entry of the GL function table, and the OpenGL 1.1 calls the render targets
// and passes make, through a recorder that forwards to the driver. Call once the test
// context exists; later calls only clear the record.
void startGlCallLog();

// The names of the calls recorded since startGlCallLog, in order; recording stops.
std::vector<std::string> stopGlCallLog();
