// showdump_errors_test.cpp — damaged copies of the built-in streams and the message the
// dumper refuses each with, naming the stream, the field and the entry.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>

#include "fuzz/fuzz_streams.h"
#include "tests/tools/test_files.h"
#include "tools/showc/stream_files.h"
#include "tools/showdump/show_stream_reader.h"

namespace {

// Damages copies of the built-in show's streams, one entry or a few bytes at a time, and checks
// that the reader refuses each with a message naming the place. The small helpers address a stream
// by entry number, low byte first, and the table of damages uses them with positions worked out
// from the built-in show's own counts, so a change to that show moves the positions and the
// expected numbers. Other tests read a stored fuzzing input, or write streams to a scratch
// directory and run the built dumper on them to check its exit code and standard error.
void set16(std::vector<uint8_t>& bytes, size_t entry, uint32_t value) {
  bytes[entry * 2] = static_cast<uint8_t>(value);
  bytes[entry * 2 + 1] = static_cast<uint8_t>(value >> 8);
}

// Floats are damaged through their bit patterns: 0xbf800000 is -1 and 0x7fc00000 is a NaN.
void set32(std::vector<uint8_t>& bytes, size_t entry, uint32_t value) {
  for (int i = 0; i < 4; ++i) bytes[entry * 4 + i] = static_cast<uint8_t>(value >> (8 * i));
}

// The shift binds tighter than the |, so the second byte is moved up before the two are joined.
uint32_t get16(const std::vector<uint8_t>& bytes, size_t entry) {
  return bytes[entry * 2] | bytes[entry * 2 + 1] << 8;
}

// Record entries of the built-in show: 3 counts, 12 type ids, 211 component counts, then 95
// blend modes, 95 interpolation kinds, 95 track counts and the track parameters.
constexpr size_t firstTypeId = 3;
// 3 + 12 + 211 + 95 + 95 = 416, the track count of clip 0; clip n's count is n entries further on.
constexpr size_t firstTrackCount = 3 + 12 + 211 + 95 + 95;
// The 95 track counts, one for each clip, come first, so the parameter of the very first track is
// entry 511.
constexpr size_t firstTrackParameter = firstTrackCount + 95;

struct Damage {
  const char* what;
  // Changes the streams it is given in place, so the caller has to pass a copy.
  std::function<void(ShowStreams&)> damage;
  const char* message;  // the whole message starts with this
};

// Values entries run: 95 clip starts, 95 clip lengths, then key time deltas from entry 190, with
// the 394 defaults at the end. So 95 + 3 is the length of clip 3 and 2 * 95 + 1 the second key
// delta. Image sizes are 32-bit too: byte 0 is the low byte of array 0's layer count, and byte 7
// the high byte of its first layer's size. Last key flag: 12 + 66 + 1 = 79 entries follow it,
// hence size / 2 - 80. Setting png[16] adds 0x7f000000 to a width of 1280, giving 2130707712.
const Damage damages[] = {
    {"records cut short", [](ShowStreams& s) { s.records.resize(s.records.size() - 2); },
     "the record stream ends at entry 4074, inside the link values (entry 32 of that field is missing)"},
    {"records of odd length", [](ShowStreams& s) { s.records.pop_back(); },
     "the record stream is 8149 bytes long, not a whole number of 2-byte entries"},
    {"values cut short", [](ShowStreams& s) { s.values.resize(s.values.size() - 4); },
     "the value stream ends at entry 9244, inside the defaults (entry 393 of that field is missing)"},
    {"a track count raised", [](ShowStreams& s) { set16(s.records, firstTrackCount + 12, 8); },
     // Read with the wrong count, the keys of the next tracks fall out of order first.
     "the value stream's key time deltas entry 16 gives a key that does not come after the key before it"},
    {"a huge track count", [](ShowStreams& s) { set16(s.records, firstTrackCount + 13, 65535); },
     "the record stream's track counts add up to "},
    {"a parameter index out of range", [](ShowStreams& s) { set16(s.records, firstTrackParameter, 211); },
     "the record stream's track parameter 0 is 211; there are 211 parameters"},
    {"an unknown type id", [](ShowStreams& s) { set16(s.records, firstTypeId + 4, 7); },
     "the record stream's node type id of node 4 is 7; only 0, 1 and 2 exist"},
    {"more nodes than clips", [](ShowStreams& s) { set16(s.records, 0, 96); },
     "the record stream's node count 96 is above its clip count 95"},
    {"a component count of 17", [](ShowStreams& s) { set16(s.records, 3 + 12, 17); },
     "the record stream's component count of parameter 0 is 17; it must be 1 to 16"},
    {"a picture larger than the PNG stream", [](ShowStreams& s) { s.imageSizes[7] = 0x7f; },
     "the PNG stream ends inside layer 0 of image array 0"},
    {"bytes after the last picture", [](ShowStreams& s) { s.png.push_back(0); },
     "the PNG stream has 1 bytes left after the last layer"},
    {"a default that is not a number",
     [](ShowStreams& s) { set32(s.values, s.values.size() / 4 - 1, 0x7fc00000u); },
     "the value stream's defaults entry 393 gives NaN"},
    {"a negative clip length", [](ShowStreams& s) { set32(s.values, 95 + 3, 0xbf800000u); },
     "the value stream's clip lengths entry 3 ends clip 3 before it starts"},
    {"a key time delta of zero", [](ShowStreams& s) { set32(s.values, 2 * 95 + 1, 0); },
     "the value stream's key time deltas entry 1 gives a key that does not come after"},
    {"a layer that is not a PNG file", [](ShowStreams& s) { s.png[1] = 'Q'; }, "layer 0 of image array 0 ("},
    {"a layer count too large", [](ShowStreams& s) { s.imageSizes[0] = 200; },
     "the image size table gives image array 0 200 layers"},
    // The last key flag: 12 link entries, 66 link kinds and values and the image array count
    // come after it.
    {"key flags show text cannot hold",
     [](ShowStreams& s) { set16(s.records, s.records.size() / 2 - 80, 12); },
     "the record stream's key flags entry 606 is 12, which show text cannot hold"},
    {"an empty record stream", [](ShowStreams& s) { s.records.clear(); },
     "the record stream ends at entry 0, inside the node count"},
    // Show text holds no array without a file, and the player loads none.
    {"an image array without layers", [](ShowStreams& s) { set32(s.imageSizes, 0, 0); },
     "the image size table gives image array 0 no layers; an image array has at least one"},
    // The last record entry is node 11's program link.
    {"a program link to a compute program",
     [](ShowStreams& s) { set16(s.records, s.records.size() / 2 - 1, 40); },
     "the record stream's link values entry 32 (node 11): link program: value 40 is not a ray-marched "
     "program"},
    {"a picture that states more than a picture may take", [](ShowStreams& s) { s.png[16] = 0x7f; },
     "the PNG stream's layer 0 of image array 0: the picture is 2130707712x720 pixels"},
};

TEST(ShowdumpErrors, DamagedBuiltInStreamsAreRefusedWithTheirPlace) {
  // Checks that the computed positions still fit the built-in show before any damage relies on
  // them. If the layout has moved, the test stops here instead of failing case by case with
  // misleading messages. It also confirms that writing 8 over this entry raises the count by just
  // one.
  ASSERT_EQ(get16(builtinStreams().records, firstTrackCount + 12), 7u);  // clip 12's seven tracks
  for (const Damage& d : damages) {
    // A fresh copy for each case, so that one damage never carries over into the next.
    ShowStreams streams = builtinStreams();
    d.damage(streams);
    // Stays as it is when nothing is thrown, and then fails the prefix check below.
    std::string message = "(accepted)";
    try {
      readShowStreams(streams);
    } catch (const ShowError& e) {
      message = e.what();
    }
    // Only the start is compared, so entries can leave out the tail of a long message. All cases
    // share this line, so the case's own description is printed to tell them apart.
    EXPECT_EQ(message.rfind(d.message, 0), 0u) << d.what << ": " << message;
  }
}

// A stream found by fuzzing: showdump wrote it as a text that showc refused.
TEST(ShowdumpErrors, TheStreamThatBecameAnUnreadableTextIsRefused) {
  // One stored file holds all four streams together; splitFuzzStreams takes them apart again.
  std::vector<uint8_t> input =
      readBinaryFile(SHOW_SOURCE_DIR "/fuzz/corpus/show_stream/found_array_without_layers.bin");
  FuzzStreams split = splitFuzzStreams(input.data(), input.size());
  std::string message = "(accepted)";
  try {
    // The braces fill ShowStreams by position, so the order has to stay records, values, image
    // sizes, PNG data.
    readShowStreams({split.records, split.values, split.imageSizes, split.png});
  } catch (const ShowError& e) {
    message = e.what();
  }
  // The same fault as the table's array without layers, but compared as a whole message.
  EXPECT_EQ(message, "the image size table gives image array 0 no layers; an image array has at least one");
}

TEST(ShowdumpErrors, TheDumperReportsAndFails) {
  ScratchDir dir("showdump_cli");
  ShowStreams streams = builtinStreams();
  // Replaces node 0's type id with one that does not exist, so the files are complete and readable
  // and only their content is refused.
  set16(streams.records, firstTypeId, 9);
  writeStreamFiles(dir.path.string(), streams);
  // The arguments are the stream directory, the text to write and the directory for the pictures;
  // the scratch directory serves as both the first and the last.
  std::string command = std::string(SHOWDUMP_PATH) + " " + dir.path.string() + " " + dir.file("out.txt") +
                        " " + dir.path.string() + " 2>" + dir.file("err.txt");
  int status = std::system(command.c_str());
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 1);
  // The program puts "showdump: " in front of the reader's message, so the expected text differs
  // from the table's entries by that prefix and the line end.
  EXPECT_EQ(readTextFile(dir.file("err.txt")),
            "showdump: the record stream's node type id of node 0 is 9; only 0, 1 and 2 exist\n");
}

TEST(ShowdumpErrors, PathsThatAreDirectoriesEndInAMessageNamingThem) {
  ScratchDir dir("showdump_dirs");
  // A sound set of streams, used by the cases whose fault lies in an output path.
  writeStreamFiles(dir.path.string(), builtinStreams());
  std::filesystem::create_directory(dir.file("out.txt"));
  std::filesystem::create_directory(dir.file("images"));
  std::filesystem::create_directory(dir.file("damaged"));
  writeStreamFiles(dir.file("damaged"), builtinStreams());
  // The file has to go before a directory can take its name. records.bin stays good, so reading
  // gets past it and fails at values.bin.
  std::filesystem::remove(dir.file("damaged/values.bin"));
  std::filesystem::create_directory(dir.file("damaged/values.bin"));
  // Each case has one bad path and sound ones otherwise, so the message can only come from that
  // path. The last case passes the stream file records.bin as the picture directory, so the first
  // picture's path runs through a regular file and the system answers "Not a directory".
  struct Case {
    const char* what;
    std::string streams, text, images;
    std::string message;
  } cases[] = {
      {"a stream that is a directory", dir.file("damaged"), dir.file("a.txt"), dir.file("images"),
       "showdump: cannot read '" + dir.file("damaged/values.bin") + "': it is a directory\n"},
      {"a stream directory that is missing", dir.file("nowhere"), dir.file("a.txt"), dir.file("images"),
       "showdump: cannot read '" + dir.file("nowhere/records.bin") + "': No such file or directory\n"},
      {"the text path a directory", dir.path.string(), dir.file("out.txt"), dir.file("images"),
       "showdump: cannot write '" + dir.file("out.txt") + "': Is a directory\n"},
      {"the image directory a file", dir.path.string(), dir.file("b.txt"), dir.file("records.bin"),
       "showdump: cannot write '" + dir.file("records.bin/image_0_0.png") + "': Not a directory\n"},
  };
  for (const Case& c : cases) {
    // err.txt is overwritten by each run, so it always holds the current case's message when it is
    // read below.
    std::string command = std::string(SHOWDUMP_PATH) + " " + c.streams + " " + c.text + " " + c.images +
                          " 2>" + dir.file("err.txt");
    int status = std::system(command.c_str());
    // Ends the whole test, not just this case, if the dumper did not exit normally; the
    // description says which case it was.
    ASSERT_TRUE(WIFEXITED(status)) << c.what;
    EXPECT_EQ(WEXITSTATUS(status), 1) << c.what;
    EXPECT_EQ(readTextFile(dir.file("err.txt")), c.message) << c.what;
  }
}

}  // namespace
