// family_pieces.cpp — finding a family piece of the packed library by its file name.
#include <cstring>

#include "shaders/library_text.h"

const char* familyPieceText(const char* file) {
  for (int i = 0; i < familyPieceCount; ++i)
    if (std::strcmp(familyPieces[i].file, file) == 0) return familyPieces[i].text;
  return nullptr;
}
