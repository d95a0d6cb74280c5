// show_stream_reader.h — any four streams decoded and checked into a ShowModel.
#pragma once

#include "tools/showc/show_model.h"

// Reads the streams in the loader's order, with its single-precision accumulation of clip
// starts and key times. Throws ShowError naming the stream, the field and the entry when a
// count runs past a stream's end, an index is out of range or bytes are left over.
ShowModel readShowStreams(const ShowStreams& streams);
