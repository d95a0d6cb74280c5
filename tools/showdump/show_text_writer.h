// show_text_writer.h — a ShowModel written as show text that showc reads back to the same
// streams.
#pragma once

#include <string>

#include "tools/showc/show_model.h"

// The image arrays are named by their files when the model has them, else by
// imageFileName(array, layer); the caller writes the PNG bytes under those names.
std::string writeShowText(const ShowModel& model);
std::string imageFileName(size_t array, size_t layer);
