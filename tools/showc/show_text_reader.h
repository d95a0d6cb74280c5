// show_text_reader.h — the show text parsed and checked into a ShowModel.
#pragma once

#include <string>

#include "tools/showc/show_model.h"

// Parses the text of a show; sourceName prefixes every message ("show.txt:12: ...") and
// imageDir is where the image arrays' PNG files are read from. Throws ShowError on the first
// fault, naming its line.
ShowModel readShowText(const std::string& text, const std::string& sourceName, const std::string& imageDir);
