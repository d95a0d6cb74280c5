// render_options.cpp — the command line of show-render: options, their values and the checks
// that tie them together.
#include "tools/show_render/render_options.h"

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "tools/show_render/frame_plan.h"

// Turns the show-render command line into a RenderOptions, or into a sentence saying why it is
// refused. parseRenderOptions works in two stages: a loop reads the arguments from left to right
// and checks each value alone, then the code after the loop checks the combination and settles the
// render mode. The second stage sees final values, so --settle may stand before or after --beats.
// Number texts go through parseNumber and parseWhole, which refuse trailing characters. The usage
// text repeats limits and defaults held by the checks and by RenderOptions, so a change to one
// needs the other.
const char* const renderUsage =
    "usage: show-render WHAT [options]\n"
    "what to render (one of):\n"
    "  --beat B --out FILE.png    one still at beat B\n"
    "  --beats A:B:STEP --out DIR stills at A, A+STEP, ... up to B, as DIR/beat_00000.png ...\n"
    "  --beats B1,B2,... --out DIR stills at the beats listed, numbered in that order\n"
    "  --video FILE.mp4           the show as H.264 video with its music (--from, --to, --fps)\n"
    "  --fps N --out DIR          the same frames as numbered pictures DIR/frame_000000.png ...\n"
    "  --contact-sheet FILE.png   one labelled thumbnail per scene node, taken mid-node\n"
    "options:\n"
    "  --fps N           frames a second of a range, and the step of every settle run (default 30)\n"
    "  --from B          first beat of a video or frame range (default 0)\n"
    "  --to B            end beat of a video or frame range (default: the end of the show)\n"
    "  --frames A:B      only frames A to B-1 of the range; slices joined equal the whole\n"
    "  --settle N        frames rendered before a still or a range for the passes' history (default 30)\n"
    "  --size WxH        render size, 16:9 (default 1280x720)\n"
    "  --show FILE.txt   render this show text instead of the built-in show\n"
    "  --images DIR      where its title cards are (default: beside the show text)\n"
    "  --music FILE      the soundtrack of videos (default music.ogg, else the installed copy)\n"
    "  --profile FILE.csv  GPU time of every pass position and host time per frame\n"
    "  --repeat N        the range N times in one process (1 to 1000, --out DIR), memory after each\n"
    "  --stats [FILE.csv]  print each picture's mean luma, contrast, clipped share, detail; CSV to FILE\n"
    "  --list            print each frame and its beat, render nothing\n"
    "  --test-pattern [chain]  scene nodes draw a pattern of their node and time; chain: a fixed picture\n"
    "  --default-probe   build no environment probe and light every scene with the black default\n"
    "  --quiet           no progress on standard error\n"
    "  --help            print this help and exit\n"
    "  --version         print the version and exit\n"
    "bounds: beats from -1000000 to 1000000 (--from from 0), --fps 1 to 1000, at most 1000000 frames a\n"
    "  range, 10000000 frames of stills with their settle runs, --settle up to 100000; --video needs an\n"
    "  even width and height\n";

// strtod reads as far as it can and end shows where it stopped, so "12x" fails because end points
// at the x. value is overwritten even when the result is false.
bool parseNumber(const std::string& text, double& value) {
  // strtod on an empty text stops at the terminating zero and yields 0, which the test on end
  // alone would accept.
  if (text.empty()) return false;
  // strtod sets errno on a range error but does not clear it on success, so an old ERANGE would
  // make a good number fail.
  errno = 0;
  char* end = nullptr;
  value = std::strtod(text.c_str(), &end);
  // ERANGE catches a text such as 1e999; isfinite catches "inf" and "nan", which strtod reads
  // without any error.
  return *end == '\0' && errno != ERANGE && std::isfinite(value);
}

namespace {

// A beat a render can reach, or the reason naming the option.
bool withinBeats(const std::string& option, const std::string& text, double beat, std::string& error) {
  // The bound is inclusive: 1000000 passes and 1000001 does not. text is the value as typed and
  // serves only the message.
  if (std::fabs(beat) <= maxRenderBeat) return true;
  error = option + " " + text + " lies beyond the beats a render reaches (-1000000 to 1000000)";
  return false;
}

// Reads base 10, so "010" is ten, and refuses fractions because end stops at the point. Like
// parseNumber it writes value even when it fails, and callers check their own upper limit before
// narrowing to int.
bool parseWhole(const std::string& text, int64_t& value) {
  if (text.empty() || text[0] == '-' || text[0] == '+') return false;
  errno = 0;
  char* end = nullptr;
  long long parsed = std::strtoll(text.c_str(), &end, 10);
  value = parsed;
  return *end == '\0' && errno != ERANGE;
}

// "A:B:C" split at the colons, or "A,B,C" at the commas.
std::vector<std::string> splitAt(const std::string& text, char separator) {
  // Starting with one empty part makes n separators give n + 1 parts: "1,,2" becomes "1", "" and
  // "2", and the number parsers then refuse the empty one.
  std::vector<std::string> parts(1);
  for (char c : text) {
    if (c == separator) {
      parts.emplace_back();
    } else {
      parts.back() += c;
    }
  }
  return parts;
}

}  // namespace

// Fields are filled while the arguments are read, so after a false result options may be partly
// changed and only error is meaningful. Repeating an option that takes a value replaces the
// earlier one.
bool parseRenderOptions(const std::vector<std::string>& arguments, RenderOptions& options,
                        std::string& error) {
  // These record that an option was given, which the fields cannot tell: fps is 30 both by default
  // and after --fps 30, yet only the latter asks for a range.
  bool beat = false, beats = false, sheet = false, fpsGiven = false, fromGiven = false, toGiven = false;
  double beatsFrom = 0, beatsTo = 0, beatsStep = 0;
  std::vector<double> beatList;  // --beats B1,B2,...: the stills as listed
  std::string sheetFile;
  for (size_t i = 0; i < arguments.size(); ++i) {
    const std::string& name = arguments[i];
    // Takes the next argument and moves i onto it, so the loop's own increment then passes over
    // the value. After success arguments[i] is the value's text, while name still refers to the
    // option.
    auto value = [&](std::string& into) {
      if (i + 1 >= arguments.size()) {
        error = name + " needs a value";
        return false;
      }
      into = arguments[++i];
      return true;
    };
    auto number = [&](double& into) {
      std::string text;
      if (!value(text)) return false;
      if (!parseNumber(text, into)) {
        error = name + " takes a number, not '" + text + "'";
        return false;
      }
      return true;
    };
    std::string text;
    if (name == "--beat") {
      double b = 0;
      // number has moved i onto the value by the time withinBeats runs, so arguments[i] is the
      // text typed after --beat.
      if (!number(b) || !withinBeats(name, arguments[i], b, error)) return false;
      options.beats = {b};
      beat = true;
    } else if (name == "--beats") {
      if (!value(text)) return false;
      // A comma selects the list form, so "4,8,15.5" gives three stills in that order. A lone "4"
      // goes on to the colon form and is refused there for not having three parts.
      if (text.find(',') != std::string::npos) {
        beatList.clear();
        for (const std::string& part : splitAt(text, ',')) {
          double b = 0;
          if (!parseNumber(part, b)) {
            error = "--beats takes FIRST:LAST:STEP or a list B1,B2,... in beats, not '" + text + "'";
            return false;
          }
          if (!withinBeats(name, text, b, error)) return false;
          beatList.push_back(b);
        }
        // Skips the FIRST:LAST:STEP parsing below, which would refuse a comma list.
        beats = true;
        continue;
      }
      std::vector<std::string> parts = splitAt(text, ':');
      if (parts.size() != 3 || !parseNumber(parts[0], beatsFrom) || !parseNumber(parts[1], beatsTo) ||
          !parseNumber(parts[2], beatsStep)) {
        error = "--beats takes FIRST:LAST:STEP or a list B1,B2,... in beats, not '" + text + "'";
        return false;
      }
      if (!withinBeats(name, text, beatsFrom, error) || !withinBeats(name, text, beatsTo, error))
        return false;
      // Refusing a zero step here also protects the division below. LAST equal to FIRST is allowed
      // and gives one still.
      if (beatsStep <= 0 || beatsTo < beatsFrom) {
        error = "--beats " + text + ": the step must be above 0 and LAST not before FIRST";
        return false;
      }
      // Bounds the quotient before it is cast to a count and expanded into a vector: 0:1000:0.0001
      // would be ten million stills and stops here.
      if ((beatsTo - beatsFrom) / beatsStep > 1e6) {
        error = "--beats " + text + " asks for more than a million stills";
        return false;
      }
      // A filled beatList later wins over the span, so a span given after a list must empty it to
      // take effect.
      beatList.clear();
      beats = true;
    } else if (name == "--video") {
      if (!value(options.video)) return false;
    } else if (name == "--contact-sheet") {
      if (!value(sheetFile)) return false;
      sheet = true;
    } else if (name == "--out") {
      if (!value(options.out)) return false;
    } else if (name == "--fps") {
      if (!number(options.fps)) return false;
      // Fractional rates such as 29.97 pass. The rate matters to stills as well, being the step of
      // their settle runs.
      if (options.fps < 1 || options.fps > 1000) {
        error = "--fps must be 1 to 1000";
        return false;
      }
      fpsGiven = true;
    } else if (name == "--from") {
      // Accepts negative beats for now; the range checks after the loop refuse them.
      if (!number(options.from) || !withinBeats(name, arguments[i], options.from, error)) return false;
      fromGiven = true;
    } else if (name == "--to") {
      if (!number(options.to) || !withinBeats(name, arguments[i], options.to, error)) return false;
      toGiven = true;
    } else if (name == "--frames") {
      if (!value(text)) return false;
      std::vector<std::string> parts = splitAt(text, ':');
      // FIRST is included and END is not, so 0:100 and 100:200 join without a gap or a repeated
      // frame. Equal numbers would be an empty slice and are refused.
      if (parts.size() != 2 || !parseWhole(parts[0], options.sliceFirst) ||
          !parseWhole(parts[1], options.sliceEnd) || options.sliceEnd <= options.sliceFirst) {
        error = "--frames takes FIRST:END, whole frame numbers with FIRST below END, not '" + text + "'";
        return false;
      }
      options.sliced = true;
    } else if (name == "--settle") {
      int64_t frames = 0;
      if (!value(text)) return false;
      // The limit is tested on the 64-bit value, before the cast to int could cut it. Zero is
      // allowed and means no settle frames.
      if (!parseWhole(text, frames) || frames > 100000) {
        error = "--settle takes a whole number of frames up to 100000, not '" + text + "'";
        return false;
      }
      options.settleFrames = static_cast<int>(frames);
    } else if (name == "--size") {
      if (!value(text)) return false;
      size_t x = text.find('x');
      int64_t w = 0, h = 0;
      // The bounds come before the aspect test, so the products there stay small. Height is only
      // held to 16384 here; 16:9 then limits it to 9216 at the greatest width.
      if (x == std::string::npos || !parseWhole(text.substr(0, x), w) || !parseWhole(text.substr(x + 1), h) ||
          w < 16 || h < 9 || w > 16384 || h > 16384) {
        error = "--size takes WIDTHxHEIGHT from 16x9 to 16384x9216, not '" + text + "'";
        return false;
      }
      // Cross-multiplied to stay in whole numbers: 1920 * 9 and 1080 * 16 are both 17280, whereas
      // 1366x768 gives 12294 against 12288 and is refused.
      if (w * 9 != h * 16) {
        error = "--size " + text + " is not 16:9 (1920x1080, 3840x2160 and 320x180 are)";
        return false;
      }
      options.width = static_cast<int>(w);
      options.height = static_cast<int>(h);
    } else if (name == "--show") {
      if (!value(options.showFile)) return false;
    } else if (name == "--images") {
      if (!value(options.imagesDir)) return false;
    } else if (name == "--music") {
      if (!value(options.music)) return false;
      options.musicGiven = true;
    } else if (name == "--profile") {
      if (!value(options.profileCsv)) return false;
    } else if (name == "--repeat") {
      int64_t passes = 0;
      if (!value(text)) return false;
      if (!parseWhole(text, passes) || passes < 1 || passes > 1000) {
        error = "--repeat takes a whole number of passes from 1 to 1000, not '" + text + "'";
        return false;
      }
      options.passes = static_cast<int>(passes);
      // Set even for --repeat 1, so the option counts as asking for a range and gets its memory
      // line however many passes there are.
      options.memoryReport = true;
    } else if (name == "--stats") {
      // The file is optional: no other argument of show-render is a word without dashes.
      options.stats = true;
      // rfind with position 0 only tests the start of the word. In "--stats --quiet" the second
      // word is left for the next turn of the loop and statsCsv stays empty.
      if (i + 1 < arguments.size() && arguments[i + 1].rfind("--", 0) != 0) options.statsCsv = arguments[++i];
    } else if (name == "--list") {
      options.list = true;
    } else if (name == "--test-pattern") {
      // The one optional value: no other argument is ever the word "chain".
      bool chain = i + 1 < arguments.size() && arguments[i + 1] == "chain";
      options.testPattern = chain ? TestPattern::chain : TestPattern::bits;
      // Steps over the word only when it was taken; otherwise the next argument is read as an
      // option of its own.
      if (chain) ++i;
    } else if (name == "--default-probe") {
      options.defaultProbe = true;
    } else if (name == "--quiet") {
      options.quiet = true;
    } else {
      error = "unknown option '" + name + "'";
      return false;
    }
  }

  // Any of these asks for a frame range, but the result counts only when no still or contact sheet
  // was asked for. --out alone is not among them, since it does not say what to render.
  bool range =
      !options.video.empty() || fpsGiven || fromGiven || toGiven || options.sliced || options.memoryReport;
  int kinds = (beat ? 1 : 0) + (beats ? 1 : 0) + (sheet ? 1 : 0);
  if (kinds > 1) {
    error = "--beat, --beats and --contact-sheet cannot be combined";
    return false;
  }
  // --fps is missing from this test on purpose of its second role: with --beat or --beats it sets
  // the settle step.
  if (kinds == 1 && (!options.video.empty() || fromGiven || toGiven || options.sliced)) {
    error = "--video, --from, --to and --frames belong to a frame range, not to stills or a contact sheet";
    return false;
  }
  if (kinds == 1 && options.memoryReport) {
    error = "--repeat belongs to a frame range, not to stills or a contact sheet";
    return false;
  }
  if (beat) {
    if (options.out.empty()) {
      error = "--beat needs --out FILE.png";
      return false;
    }
  } else if (beats) {
    if (options.out.empty()) {
      error = "--beats needs --out DIR";
      return false;
    }
    // Only one kind of picture gets this far, so --beat has put nothing into options.beats. A list
    // is taken as it is, with its order and duplicates.
    if (!beatList.empty()) {
      options.beats = beatList;
    } else {
      // Counted, not accumulated, so the last still lands on LAST when the step divides the span.
      int64_t count = static_cast<int64_t>(std::floor((beatsTo - beatsFrom) / beatsStep + 1e-9)) + 1;
      // The small 1e-9 in count absorbs rounding: for 0:0.3:0.1 the quotient comes out just under
      // 3, and without it the still at 0.3 would be lost. A step that does not divide the span
      // stops short: 0:10:4 gives 0, 4 and 8.
      for (int64_t k = 0; k < count; ++k)
        options.beats.push_back(beatsFrom + static_cast<double>(k) * beatsStep);
    }
    options.beatSequence = true;
    // Each still costs its settle run plus itself. With the default 30 that is 31 frames, so
    // 322580 stills (9999980 frames) fit under the limit and one more does not.
    double planned = static_cast<double>(options.beats.size()) * (options.settleFrames + 1);
    if (planned > static_cast<double>(maxPlannedStillFrames)) {
      error = "--beats with --settle " + std::to_string(options.settleFrames) + " plans " +
              std::to_string(static_cast<long long>(planned)) + " frames, more than the " +
              std::to_string(maxPlannedStillFrames) + " the stills of one render may take";
      return false;
    }
  } else if (sheet) {
    if (!options.out.empty()) {
      error = "--contact-sheet names its own file; --out does not go with it";
      return false;
    }
    // From here on the sheet's file is in out, as a single still's file is, and mode tells the two
    // apart.
    options.out = sheetFile;
    options.mode = RenderMode::contactSheet;
  } else if (range) {
    // Listing writes no pictures, so it is the one case where a range needs no destination.
    if (options.video.empty() && options.out.empty() && !options.list) {
      error = "a frame range needs --video FILE.mp4 and/or --out DIR";
      return false;
    }
    // Tested only when --to was given, because the default of -1 stands for the end of the show
    // and would fail here.
    if (toGiven && options.to <= options.from) {
      error = "--to must be after --from";
      return false;
    }
    if (options.from < 0) {
      error = "--from must not be below beat 0";
      return false;
    }
    // The length can be checked here only with --to; otherwise it depends on the show, which this
    // function does not have.
    if (toGiven &&
        rangeFrameSpan(options.from, options.to, options.fps) > static_cast<double>(maxRangeFrames)) {
      char span[160];
      std::snprintf(span, sizeof span,
                    "--from %g --to %g at --fps %g make %.0f frames, more than the %lld a range may have",
                    options.from, options.to, options.fps,
                    rangeFrameSpan(options.from, options.to, options.fps),
                    static_cast<long long>(maxRangeFrames));
      error = span;
      return false;
    }
    // H.264 in yuv420p halves the colour both ways, which an odd side cannot take.
    if (!options.video.empty() && (options.width % 2 != 0 || options.height % 2 != 0)) {
      error = "--video needs an even width and height (H.264 in yuv420p); " + std::to_string(options.width) +
              "x" + std::to_string(options.height) + " is not";
      return false;
    }
    // Repeated passes need a directory of pictures as their sole output, so --out is required and
    // the others are refused.
    if (options.memoryReport &&
        (options.out.empty() || !options.video.empty() || !options.profileCsv.empty() || options.list)) {
      error = "--repeat renders a frame range to --out DIR, without --video, --profile or --list";
      return false;
    }
    options.mode = RenderMode::range;
  } else if (!options.list) {
    // Reached when nothing given names a picture or a range, for example with --out or --size
    // alone.
    error = "nothing to render: give --beat, --beats, --video, --fps with --out, or --contact-sheet";
    return false;
  } else {
    error = "--list needs something to list: --beat, --beats, --video or a frame range";
    return false;
  }
  return true;
}
