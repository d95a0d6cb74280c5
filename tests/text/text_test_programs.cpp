// text_test_programs.cpp — programs 16 and 17 from the built-in stage table.
#include "tests/text/text_test_programs.h"

#include "gpu/program_table.h"

void buildTextLayerPrograms() {
  if (programHandle(16) != 0 && programHandle(17) != 0) return;
  int cursor = 0;
  for (int i = 0; i < 16; ++i) cursor += builtInStageCounts[i];
  buildProgram(16, cursor);
  buildProgram(17, cursor);
}
