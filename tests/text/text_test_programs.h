// text_test_programs.h — builds the two programs the text layers run (16 and 17) without the
// other 38, for the GL tests of this folder.
#pragma once

void buildTextLayerPrograms();
