// uniform_binding.h — the upload of the parameter bank through the built-in binding table, and
// a uniform set only where a program uses it.
#pragma once

// The lookups below go by the reflected locations.
#include "gpu/uniform_reflection.h"

// Makes program i current and sets the float only when it uses the location; otherwise the
// current program stays as it was.
void setUniformIfPresent(int i, int location, float value);

// Uploads this frame's bank values to program i's rows of the binding table, skipping rows whose
// location program i does not use. The caller has made program i current.
void bindParameters(int i);
