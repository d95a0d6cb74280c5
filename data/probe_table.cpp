// probe_table.cpp — the rows of the probe table. Both times fall inside scenes that name the
// probe captured in them, so each sees its own earlier capture when it is captured again.
#include "data/probe_table.h"

// clang-format off
const ProbePlacement probeTable[probeTableCount] = {
    //  time     x          y         z
    {   275.0f, -33.2154f,  1.28141f, -42.9497f },  // 0
    {   228.0f,   6.16626f, 2.24823f,  -7.37977f },  // 1
};
// clang-format on
