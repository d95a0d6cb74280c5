// built_in_programs.h — builds chosen programs of the built-in stage table, without the rest,
// for GL tests that run the real programs.
#pragma once

#include <initializer_list>

// Builds each listed program from its built-in stages (once per process) and records its
// active uniform locations, as start-up does for all 40.
void buildBuiltInPrograms(std::initializer_list<int> programs);
