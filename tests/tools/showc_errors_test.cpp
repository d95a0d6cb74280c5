// showc_errors_test.cpp — small faulty show texts and the message each is refused with, naming
// the file and line.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "tests/tools/test_files.h"
#include "tools/showc/show_stream_writer.h"
#include "tools/showc/show_text_reader.h"
#include "tools/showc/stream_files.h"

namespace {

struct BadText {
  const char* what;
  const char* text;
  const char* message;  // the whole message starts with this
};

// Gives the faulty texts something valid to refer to: parameter 0, named pos, with three
// components, and parameter 1, without a name, with one. The next free index is therefore 2, which
// is why "param 3" is told that 2 was expected and why index 5 is refused with "there are 2".
// Changing these lines changes line numbers and counts in the expected messages.
const char* const head = "param 0 pos 3 = 0 0 0\nparam 1 1 = 0\n";  // lines 1 and 2

// The line in a message is two more than the line within the text: in "key times not increasing"
// the second key is the text's fourth line, so it is reported at bad.txt:6. Messages are compared
// as prefixes, so an entry may stop where the rest depends on the machine, as "missing image" does
// just before the path. The link entries spell out the accepted program and mesh numbers and have
// to follow when that set changes.
const BadText badTexts[] = {
    {"unknown keyword", "trak 0\n", "bad.txt:3: unknown keyword 'trak'"},
    {"parameter out of order", "param 3 1 = 0\n", "bad.txt:3: parameter 2 expected here, found 3"},
    {"too few defaults", "param 2 3 = 1 2\n", "bad.txt:3: parameter 2 has 3 components but 2 defaults"},
    {"too many defaults", "param 2 x 1 = 1 2\n", "bad.txt:3: parameter 2 (x) has 1 components but more"},
    {"17 components", "param 2 17 = 0\n",
     "bad.txt:3: the component count 17 is above the largest allowed, 16"},
    {"no components", "param 2 0 =\n", "bad.txt:3: a parameter has 1 to 16 components, not 0"},
    {"name taken", "param 2 pos 1 = 0\n", "bad.txt:3: parameter name 'pos' is already taken"},
    {"not a number", "param 2 1 = abc\n", "bad.txt:3: a default must be a number, found 'abc'"},
    {"not finite", "param 2 1 = nan\n", "bad.txt:3: a default 'nan' is not a finite single-precision number"},
    {"node after clip",
     "node 0 end 0 1 replace linear\nclip 1 0 1 replace linear\nnode 2 end 0 1 replace linear\n",
     "bad.txt:5: nodes come before the standalone clips"},
    {"node out of order", "node 1 end 0 1 replace linear\n", "bad.txt:3: node 0 expected here, found 1"},
    {"unknown node type word", "node 0 sphere 0 1 replace linear\n", "bad.txt:3: unknown node type 'sphere'"},
    {"unknown node type id", "node 0 3 0 1 replace linear\n", "bad.txt:3: unknown node type 3"},
    {"end before start", "clip 0 5 4 replace linear\n", "bad.txt:3: the clip ends (beat 4) before it starts"},
    {"unknown blend", "clip 0 0 1 mix linear\n", "bad.txt:3: unknown blend mode 'mix'"},
    {"missing interpolation", "clip 0 0 1 replace\n",
     "bad.txt:3: the line ends where interpolation should follow"},
    {"trailing word", "clip 0 0 1 replace linear extra\n",
     "bad.txt:3: unexpected 'extra' at the end of the line"},
    {"link on a standalone clip", "clip 0 0 1 replace linear\n  link probe 1\n",
     "bad.txt:4: links belong to nodes; clip 0 is standalone"},
    {"link after a track", "node 0 raymarch 0 1 replace linear\n  track 1\n  link probe 1\n",
     "bad.txt:5: a node's links come before its tracks"},
    {"track outside a clip", "track 1\n", "bad.txt:3: 'track' outside a node or clip"},
    {"unknown parameter name", "clip 0 0 1 replace linear\n  track rot\n",
     "bad.txt:4: no parameter is named 'rot'"},
    {"parameter index too high", "clip 0 0 1 replace linear\n  track 5\n",
     "bad.txt:4: parameter 5 does not exist (there are 2)"},
    {"key outside a track", "clip 0 0 1 replace linear\n  key 0 = 1\n", "bad.txt:4: 'key' outside a track"},
    {"too few key values", "clip 0 0 1 replace linear\n  track pos\n    key 0 = 1 2\n",
     "bad.txt:5: the key has 2 values; parameter 0 (pos) has 3 components"},
    {"key times not increasing", "clip 0 0 1 replace linear\n  track 1\n    key 2 = 1\n    key 2 = 1\n",
     "bad.txt:6: key times must increase within a track: 2 does not come after the key before"},
    {"flags in a linear clip", "clip 0 0 1 replace linear\n  track 1\n    key 0 flags 1 = 1\n",
     "bad.txt:5: key flags are kept only in Hermite clips; this clip is linear"},
    {"flags out of range", "clip 0 0 1 replace hermite\n  track 1\n    key 0 flags 4 = 1\n",
     "bad.txt:5: the key flags 4 is above the largest allowed, 3"},
    {"missing equals", "clip 0 0 1 replace hermite\n  track 1\n    key 0 flags 1 1\n",
     "bad.txt:5: expected '=', found '1'"},
    {"parameters after clips", "clip 0 0 1 replace linear\nparam 2 1 = 0\n",
     "bad.txt:4: parameters come before the nodes and clips"},
    {"image array out of order", "images 1 = a.png\n", "bad.txt:3: image array 0 expected here, found 1"},
    {"image array without files", "images 0 =\n", "bad.txt:3: an image array needs at least one PNG file"},
    {"missing image", "images 0 = missing.png\n", "bad.txt:3: cannot read the image '"},
    {"not a PNG", "images 0 = bad.txt\n", "bad.txt:3: '"},
    {"a program link to a compute program", "node 0 raymarch 0 1 replace linear\n  link program 40\n",
     "bad.txt:4: node 0: link program: value 40 is not a ray-marched program (one of 35, 37, 38, 65535)"},
    {"a particle link to no program", "node 0 raymarch 0 1 replace linear\n  link particles 9999\n",
     "bad.txt:4: node 0: link particles: value 9999 is not a particle simulation program (one of 0, 13, 14, "
     "65535)"},
    {"a mesh link to no mesh", "node 0 raymarch 0 1 replace linear\n  link mesh 1\n",
     "bad.txt:4: node 0: link mesh: value 1 is not a skinned mesh (one of 0)"},
};

// Compiles the text and returns the message of the ShowError it ends in. "bad.txt" is only the
// name used in messages; the text comes from the argument, while picture names are looked up in
// imageDir. Another type of exception is not caught here and fails the running test.
std::string refusal(const std::string& text, const std::string& imageDir) {
  try {
    // Both steps run, so a fault counts whether reading the text or writing the streams finds it.
    // The streams themselves are dropped.
    writeShowStreams(readShowText(text, "bad.txt", imageDir));
  } catch (const ShowError& e) {
    return e.what();
  }
  // Matches none of the expected messages, so a text that compiles by mistake fails the comparison
  // and shows up as accepted.
  return "(accepted)";
}

TEST(ShowcErrors, EachFaultIsRefusedAtItsLine) {
  ScratchDir dir("showc_errors");
  // This file is not the show text. It exists so that "images 0 = bad.txt" finds a readable file
  // that is no PNG, rather than failing as a missing one.
  writeTextFile(dir.file("bad.txt"), "not a picture");
  for (const BadText& bad : badTexts) {
    std::string message = refusal(std::string(head) + bad.text, dir.path.string());
    // rfind with position 0 can match only at the very start, so this is a prefix test: it gives 0
    // on a match and npos otherwise.
    EXPECT_EQ(message.rfind(bad.message, 0), 0u) << bad.what << ": " << message;
  }
}

// Image files the reader cannot take, each refused at its line with the reason; the text after
// "images 0 = " is the file word.
struct BadImage {
  const char* what;
  // A std::string and not a C string, because a word may hold a NUL byte in its middle.
  std::string word;
  const char* reason;  // the message ends with "': " and this
};

TEST(ShowcErrors, UnreadableImagesAreRefusedAtTheirLineWithTheReason) {
  ScratchDir dir("showc_images");
  std::filesystem::create_directory(dir.file("sub"));
  // The good picture serves twice: as the first file of each line, and as the file that a path cut
  // at its NUL would wrongly find.
  writeBinaryFile(dir.file("red.png"), tinyPng());
  // The words with a NUL need their lengths given, or the constructor would stop at that byte:
  // "sub", NUL and "red.png" make 3 + 1 + 7 = 11, and "red.png", NUL and "x" make 7 + 1 + 1 = 9.
  const BadImage badImages[] = {
      {"a directory", "sub", "it is a directory"},
      {"cut by a NUL before a good file name", std::string("sub\0red.png", 11), "the path holds a NUL byte"},
      {"a good file cut by a NUL", std::string("red.png\0x", 9), "the path holds a NUL byte"},
      {"missing", "missing.png", "No such file or directory"},
  };
  for (const BadImage& bad : badImages) {
    std::string message =
        refusal(std::string(head) + "images 0 = red.png " + bad.word + "\n", dir.path.string());
    // shownPath gives the word in the form messages print it, which matters for the NUL cases. The
    // whole message is compared here, not just its start.
    std::string path = dir.path.string() + "/" + shownPath(bad.word);
    EXPECT_EQ(message, "bad.txt:3: cannot read the image '" + path + "': " + bad.reason) << bad.what;
  }
}

// Pictures the player would refuse to decode for what they cost are refused by the compiler
// already, at their line and naming the file.
TEST(ShowcErrors, PicturesBeyondTheDecodingBoundsAreRefusedNamingTheFile) {
  ScratchDir dir("showc_picture_cost");
  writeBinaryFile(dir.file("red.png"), tinyPng());
  std::vector<uint8_t> huge = tinyPng();
  // A PNG has 8 bytes of signature, then the header chunk's 4-byte length and 4-byte type, so the
  // big-endian width starts at byte 16. 0x10 there adds 268435456 to the width of 1, and at four
  // bytes a pixel that makes the 1073741828 bytes in the message.
  huge[16] = 0x10;  // the width's high byte: 268435457 pixels wide
  writeBinaryFile(dir.file("huge.png"), huge);
  std::vector<uint8_t> cut = tinyPng();
  // The header chunk takes 4 + 4 + 13 + 4 = 25 bytes after the signature, so the next chunk starts
  // at byte 33. Its length is big-endian too, so this claims about 2 GB in a tiny file.
  cut[33] = 0x7f;  // the picture data's length
  writeBinaryFile(dir.file("cut.png"), cut);
  struct Case {
    const char* files;
    std::string message;
  };
  // The first case puts the good picture in front, so the message has to name layer 1 and not
  // merely the array.
  const Case cases[] = {
      {"red.png huge.png",
       "bad.txt:3: image array 0: the image 'huge.png' (layer 1): the picture is 268435457x1 pixels: "
       "1073741828 bytes "
       "decoded, more than the 64 MiB one picture may take"},
      {"cut.png",
       "bad.txt:3: image array 0: the image 'cut.png' (layer 0): the picture does not decode (the chunk at "
       "byte 33 states"},
  };
  for (const Case& c : cases) {
    std::string message = refusal(std::string(head) + "images 0 = " + c.files + "\n", dir.path.string());
    EXPECT_EQ(message.rfind(c.message, 0), 0u) << message;
  }
}

// Reading a text costs about ten times its size: one far larger than any show is refused from
// its size alone, and so is a picture file larger than a picture may be.
TEST(ShowcErrors, FilesLargerThanTheirBoundAreRefusedBeforeTheyAreRead) {
  ScratchDir dir("showc_file_bounds");
  writeTextFile(dir.file("big.txt"), "param 0 1 = 0\n");
  // Growing the file fills it with zero bytes, which file systems with sparse files store without
  // using the space. The cast is needed because 3 << 30 does not fit in an int.
  std::filesystem::resize_file(dir.file("big.txt"), uintmax_t(3) << 30);
  std::string message = "(accepted)";
  try {
    // Called directly because refusal() takes its text from memory and would never meet the bound
    // on a text file.
    readTextFile(dir.file("big.txt"));
  } catch (const ShowError& e) {
    message = e.what();
  }
  EXPECT_EQ(message, "cannot read '" + dir.file("big.txt") +
                         "': 3221225472 bytes is larger than the 16 MiB it may be");
  writeBinaryFile(dir.file("big.png"), tinyPng());
  // One MiB above the bound: 129 * 1048576 = 135266304. The file still starts as a valid PNG, so
  // its size is what gets it refused.
  std::filesystem::resize_file(dir.file("big.png"), uintmax_t(129) << 20);
  EXPECT_EQ(refusal(std::string(head) + "images 0 = big.png\n", dir.path.string()),
            "bad.txt:3: cannot read the image '" + dir.file("big.png") +
                "': 135266304 bytes is larger than the 128 MiB it may be");
}

TEST(ShowcErrors, UnreachableTimesNameTheNearestThatWorks) {
  // Clip 1's start is reached by adding a delta to clip 0's start of 232. Floats from 128 to 256
  // lie 2^-16 apart, so the sum can only land on multiples of that: 0.7234 is about 47408.74 of
  // them, and the nearest, 47409, is 0.72340393.
  std::string text = std::string(head) + "clip 0 232 240 replace linear\nclip 1 0.7234 2 replace linear\n";
  EXPECT_EQ(refusal(text, "."),
            "bad.txt:4: the clip start 0.7234 cannot be reached exactly in single precision from 232; "
            "the nearest value that can is 0.72340393");
}

TEST(ShowcErrors, TheCompilerReportsAndFailsWithoutWritingOutput) {
  ScratchDir dir("showc_cli");
  writeTextFile(dir.file("bad.txt"), std::string(head) + "clip 0 0 1 replace linear\n  track 9\n");
  std::string command = std::string(SHOWC_PATH) + " " + dir.file("bad.txt") + " --cpp " +
                        dir.file("out.cpp") + " 2>" + dir.file("err.txt");
  int status = std::system(command.c_str());
  // The exit code has a meaning only if the process ended by itself, so this has to hold before
  // WEXITSTATUS is used.
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 1);
  // The command passes a full path, yet the message is expected to carry the file name alone.
  EXPECT_EQ(readTextFile(dir.file("err.txt")), "bad.txt:4: parameter 9 does not exist (there are 2)\n");
  EXPECT_FALSE(std::filesystem::exists(dir.file("out.cpp")));
}

// Runs a tool with its standard error into err.txt; returns its exit code, or -1 when it did
// not exit (an abort on an uncaught exception is a signal).
int runTool(const ScratchDir& dir, const std::string& commandLine) {
  // Each run overwrites err.txt, so a test has to read it before it calls this again.
  std::string command = commandLine + " 2>" + dir.file("err.txt");
  int status = std::system(command.c_str());
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

TEST(ShowcErrors, PathsThatAreDirectoriesEndInAMessageNamingThem) {
  ScratchDir dir("showc_dirs");
  std::filesystem::create_directory(dir.file("show.txt"));
  std::filesystem::create_directory(dir.file("out"));
  // With a directory in the place of records.bin, the stream output fails at that file although
  // the output directory itself is fine.
  std::filesystem::create_directory(dir.file("out/records.bin"));
  // The two parameters alone, without a clip or image, already make a valid show, so the runs that
  // use this file can fail only at their output path.
  writeTextFile(dir.file("good.txt"), head);
  const std::string showc = SHOWC_PATH;

  EXPECT_EQ(runTool(dir, showc + " " + dir.file("show.txt") + " --cpp " + dir.file("a.cpp")), 1);
  // No line number here: the path itself is at fault, not something within the text.
  EXPECT_EQ(readTextFile(dir.file("err.txt")),
            "cannot read '" + dir.file("show.txt") + "': it is a directory\n");

  EXPECT_EQ(runTool(dir, showc + " " + dir.file("good.txt") + " --cpp " + dir.file("out")), 1);
  EXPECT_EQ(readTextFile(dir.file("err.txt")), "cannot write '" + dir.file("out") + "': Is a directory\n");

  EXPECT_EQ(runTool(dir, showc + " " + dir.file("good.txt") + " --streams " + dir.file("out")), 1);
  EXPECT_EQ(readTextFile(dir.file("err.txt")),
            "cannot write '" + dir.file("out/records.bin") + "': Is a directory\n");
  // A failed write must neither replace the directory that was in the way nor leave a .part file
  // beside it.
  EXPECT_TRUE(std::filesystem::is_directory(dir.file("out/records.bin")));
  EXPECT_FALSE(std::filesystem::exists(dir.file("out/records.bin.part")));
}

}  // namespace
