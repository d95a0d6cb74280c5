// show_stream_fuzz.cpp — showdump's stream reader on any four streams; what it accepts it
// writes as text that showc compiles back to streams that read the same.
#include <cstddef>
#include <cstdint>

#include "fuzz/fuzz_streams.h"
#include "fuzz/show_round_trip.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  FuzzStreams split = splitFuzzStreams(data, size);
  ShowStreams streams{split.records, split.values, split.imageSizes, split.png};
  ShowModel model;
  try {
    model = readShowStreams(streams);
  } catch (const ShowError&) {
    return 0;  // refused, naming the stream and entry: a pass
  }
  ShowStreams again = streamsThroughText(model);
  // Once through text, the streams are in the tools' own form and stay so.
  ShowModel reread;
  try {
    reread = readShowStreams(again);
  } catch (const ShowError& e) {
    roundTripFailed("reading the streams compiled from the text", e.what());
  }
  ShowStreams third = streamsThroughText(reread);
  if (third.records != again.records || third.values != again.values ||
      third.imageSizes != again.imageSizes || third.png != again.png)
    roundTripFailed("comparing", "the streams differ after a second pass through text");
  return 0;
}
