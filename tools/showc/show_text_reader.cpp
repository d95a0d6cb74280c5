// show_text_reader.cpp — the line-by-line parser of the show text and the checks that tie its
// lines together (indices in order, keys that fit their parameter, flags only where stored).
#include "tools/showc/show_text_reader.h"

#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <map>
#include <sstream>

#include "tools/showc/link_checks.h"
#include "tools/showc/picture_cost.h"
#include "tools/showc/stream_files.h"

namespace {

// Holds the state of one parse and grows the model line by line. Each line is split into words,
// its keyword picks a read method, and that method consumes the words through a shared cursor.
// Lines depend on those before them: links and tracks attach to the latest clip, keys to the
// latest track, and a track can name only a parameter already read. Any fault throws at once with
// the current line number, so a model that is returned has passed every check here.
struct Reader {
  ShowModel model;
  std::string imageDir;
  std::map<std::string, uint32_t> parameterNames;
  int line = 0;
  std::vector<std::string> words;
  size_t next = 0;
  bool clipsStarted = false;  // standalone clips end the list of nodes
  bool inTrack = false;       // key lines attach to the last track of the last clip

  ShowClip* clip() { return model.clips.empty() ? nullptr : &model.clips.back(); }
  // inTrack is set right after a track is pushed and cleared when a new clip is, so back() has an
  // element whenever it is reached. Fetch the pointer anew for each line, since growing the
  // vectors moves what it points at.
  ShowTrack* track() { return inTrack ? &model.clips.back().tracks.back() : nullptr; }

  [[noreturn]] void fail(const std::string& message) const {
    throw ShowError(model.sourceName + ":" + std::to_string(line) + ": " + message);
  }

  bool more() const { return next < words.size(); }

  std::string word(const char* what) {
    if (!more()) fail(std::string("the line ends where ") + what + " should follow");
    return words[next++];
  }

  void expectWord(const char* expected) {
    std::string got = word(expected);
    if (got != expected) fail(std::string("expected '") + expected + "', found '" + got + "'");
  }

  void expectEnd() {
    if (more()) fail("unexpected '" + words[next] + "' at the end of the line");
  }

  uint32_t integer(const char* what, uint32_t max) {
    std::string text = word(what);
    errno = 0;
    char* end = nullptr;
    unsigned long long value = std::strtoull(text.c_str(), &end, 10);
    // strtoull accepts signs and would wrap "-1" to a huge value, so signs are refused by hand.
    // The end pointer catches trailing text as in "12x", and ERANGE a number beyond 64 bits.
    if (text.empty() || text[0] == '-' || text[0] == '+' || *end != '\0' || errno == ERANGE)
      fail(std::string(what) + " must be a whole number, found '" + text + "'");
    if (value > max)
      fail(std::string(what) + " " + text + " is above the largest allowed, " + std::to_string(max));
    return static_cast<uint32_t>(value);
  }

  float number(const char* what) {
    std::string text = word(what);
    errno = 0;
    char* end = nullptr;
    float value = std::strtof(text.c_str(), &end);
    if (text.empty() || *end != '\0') fail(std::string(what) + " must be a number, found '" + text + "'");
    // strtof reads "inf" and "nan", and turns an overflow such as "1e40" into infinity. Refusing
    // them here means the later comparisons of times need not consider NaN.
    if (!std::isfinite(value))
      fail(std::string(what) + " '" + text + "' is not a finite single-precision number");
    return value;
  }

  // A named code or its number; names are those of the text writer.
  uint16_t code(const char* what, const char* (*wordFor)(uint16_t), uint32_t max) {
    std::string text = word(what);
    // Words are tried first, over codes 0 to 16; a code without a word yields null and is skipped.
    // Such codes, and larger ones, can still be written as numbers up to max.
    for (uint32_t c = 0; c <= 16; ++c) {
      const char* name = wordFor(static_cast<uint16_t>(c));
      if (name && text == name) return static_cast<uint16_t>(c);
    }
    if (text.empty() || !std::isdigit(static_cast<unsigned char>(text[0])))
      fail(std::string("unknown ") + what + " '" + text + "'");
    // Puts the word back so that integer() reads it again with its full checks: "7x" passes the
    // digit test above but is refused there.
    --next;
    return static_cast<uint16_t>(integer(what, max));
  }

  std::string describeParameter(uint32_t index) const {
    return describeParameter0(index, model.parameters[index].name);
  }

  void readParameter() {
    uint32_t index = integer("the parameter index", 65535);
    if (clipsStarted || !model.clips.empty()) fail("parameters come before the nodes and clips");
    // Indices in the text must equal the position in the vector, so an index can later be used
    // directly as a subscript. After parameters 0 and 1, only 2 is accepted.
    if (index != model.parameters.size())
      fail("parameter " + std::to_string(model.parameters.size()) + " expected here, found " +
           std::to_string(index));
    ShowParameter p;
    p.line = line;
    std::string text = word("the component count");
    // The name is optional and told apart by its first character: "param 0 glow 1 = 0.5" names the
    // parameter, while "param 0 1 = 0.5" does not, and its count is put back to be read below.
    // Because a name cannot begin with a digit, a track line can tell names from indices in the
    // same way.
    if (std::isalpha(static_cast<unsigned char>(text[0])) || text[0] == '_') {
      for (char c : text)
        if (!std::isalnum(static_cast<unsigned char>(c)) && c != '_' && c != '.')
          fail("parameter name '" + text + "' may hold only letters, digits, '_' and '.'");
      if (parameterNames.count(text)) fail("parameter name '" + text + "' is already taken");
      p.name = text;
    } else {
      --next;
    }
    uint32_t count = integer("the component count", maxParameterComponents);
    if (count == 0) fail("a parameter has 1 to 16 components, not 0");
    expectWord("=");
    for (uint32_t c = 0; c < count; ++c) {
      if (!more())
        fail(describeParameter0(index, p.name) + " has " + std::to_string(count) + " components but " +
             std::to_string(c) + " defaults");
      p.defaults.push_back(number("a default"));
    }
    if (more())
      fail(describeParameter0(index, p.name) + " has " + std::to_string(count) +
           " components but more defaults");
    if (!p.name.empty()) parameterNames[p.name] = index;
    model.parameters.push_back(std::move(p));
  }

  static std::string describeParameter0(uint32_t index, const std::string& name) {
    return "parameter " + std::to_string(index) + (name.empty() ? "" : " (" + name + ")");
  }

  void readTimes(ShowClip& c) {
    c.start = number("the start beat");
    c.end = number("the end beat");
    // A clip of zero length, with equal start and end, is accepted. The last word consumed is the
    // end beat, hence next - 1.
    if (c.end < c.start) fail("the clip ends (beat " + words[next - 1] + ") before it starts");
  }

  void readNode() {
    if (clipsStarted) fail("nodes come before the standalone clips");
    uint32_t index = integer("the node index", 65535);
    if (index != model.clips.size())
      fail("node " + std::to_string(model.clips.size()) + " expected here, found " + std::to_string(index));
    ShowClip c;
    c.line = line;
    c.nodeType = code("node type", nodeTypeWord, 65535);
    if (c.nodeType >= nodeTypeCount)
      fail("unknown node type " + std::to_string(c.nodeType) + " (0 end, 1 raymarch, 2 computemesh)");
    readTimes(c);
    c.blendMode = code("blend mode", blendWord, 65535);
    c.interpolation = code("interpolation", interpolationWord, 65535);
    expectEnd();
    model.clips.push_back(std::move(c));
    // Standalone clips are refused before this point, so everything in the list so far is a node
    // and its size is the node count.
    model.nodeCount = static_cast<uint32_t>(model.clips.size());
    inTrack = false;
  }

  void readClip() {
    // Closes the node list for good: from here on, node, param and link lines are refused.
    clipsStarted = true;
    uint32_t index = integer("the clip index", 65535);
    // Numbering continues from the nodes, as both share one list: after three nodes the first
    // standalone clip is 3.
    if (index != model.clips.size())
      fail("clip " + std::to_string(model.clips.size()) + " expected here, found " + std::to_string(index));
    ShowClip c;
    c.line = line;
    readTimes(c);
    c.blendMode = code("blend mode", blendWord, 65535);
    c.interpolation = code("interpolation", interpolationWord, 65535);
    expectEnd();
    model.clips.push_back(std::move(c));
    inTrack = false;
  }

  void readLink() {
    ShowClip* clip = this->clip();
    if (!clip) fail("'link' belongs to a node");
    if (clipsStarted)
      fail("links belong to nodes; clip " + std::to_string(model.clips.size() - 1) + " is standalone");
    if (!clip->tracks.empty()) fail("a node's links come before its tracks");
    ShowLink link;
    link.kind = code("link kind", linkKindWord, 65535);
    link.value = static_cast<uint16_t>(integer("the link value", 65535));
    expectEnd();
    // Checked while the line number is still at hand, so the author is pointed to the link itself.
    // The last clip's index is also the node's index, since standalone clips were refused above.
    std::string fault = linkFault(link);
    if (!fault.empty()) fail("node " + std::to_string(model.clips.size() - 1) + ": " + fault);
    clip->links.push_back(link);
  }

  void readTrack() {
    ShowClip* clip = this->clip();
    if (!clip) fail("'track' outside a node or clip");
    if (clip->tracks.size() == 65535) fail("a clip holds at most 65535 tracks");
    std::string text = word("the parameter");
    ShowTrack t;
    t.line = line;
    // A leading digit means an index, which is put back and read as a number; anything else is
    // looked up as a name. Either way the parameter must already exist, so the keys below can
    // subscript the parameter list unchecked.
    if (!text.empty() && std::isdigit(static_cast<unsigned char>(text[0]))) {
      --next;
      t.parameter = integer("the parameter index", 65535);
      if (t.parameter >= model.parameters.size())
        fail("parameter " + text + " does not exist (there are " + std::to_string(model.parameters.size()) +
             ")");
    } else {
      auto found = parameterNames.find(text);
      if (found == parameterNames.end()) fail("no parameter is named '" + text + "'");
      t.parameter = found->second;
    }
    expectEnd();
    clip->tracks.push_back(std::move(t));
    inTrack = true;
  }

  void readKey() {
    ShowClip* clip = this->clip();
    ShowTrack* track = this->track();
    if (!track) fail("'key' outside a track");
    if (track->keys.size() == 65535) fail("a track holds at most 65535 keys");
    ShowKey k;
    k.line = line;
    k.time = number("the key time");
    // Equal times are refused as well as falling ones. words[1] is the time as the author typed
    // it, after the keyword in words[0].
    if (!track->keys.empty() && !(k.time > track->keys.back().time))
      fail("key times must increase within a track: " + words[1] + " does not come after the key before");
    std::string next0 = word("'=' or 'flags'");
    if (next0 == "flags") {
      // Flags are stored only for Hermite clips, so accepting them elsewhere would silently lose
      // them.
      if (clip->interpolation != interpolationHermiteKind)
        fail("key flags are kept only in Hermite clips; this clip is " +
             std::string(interpolationWord(clip->interpolation) ? interpolationWord(clip->interpolation)
                                                                : "of another kind"));
      k.flags = static_cast<uint16_t>(integer("the key flags", 3));
      expectWord("=");
    } else if (next0 != "=") {
      fail("expected '=' or 'flags', found '" + next0 + "'");
    }
    const ShowParameter& p = model.parameters[track->parameter];
    size_t count = p.defaults.size();
    while (more()) k.values.push_back(number("a key value"));
    // Values are gathered to the end of the line before counting, so the message can give the real
    // number: three components with "key 2 = 1 0" reports 2 values.
    if (k.values.size() != count)
      fail("the key has " + std::to_string(k.values.size()) + " values; " +
           describeParameter(track->parameter) + " has " + std::to_string(count) + " components");
    track->keys.push_back(std::move(k));
  }

  void readImages() {
    uint32_t index = integer("the image array index", 65535);
    if (index != model.imageArrays.size())
      fail("image array " + std::to_string(model.imageArrays.size()) + " expected here, found " +
           std::to_string(index));
    expectWord("=");
    if (!more()) fail("an image array needs at least one PNG file");
    ShowImageArray array;
    array.line = line;
    while (more()) {
      std::string file = word("a PNG file");
      std::string path = imageDir.empty() ? file : imageDir + "/" + file;
      std::vector<uint8_t> bytes;
      // The size cap bounds how much of an oversized file is accepted before its picture is
      // examined.
      std::string why = readFileBytes(path, bytes, maxPictureFileBytes);
      if (!why.empty()) fail("cannot read the image '" + shownPath(path) + "': " + why);
      if (!hasPngSignature(bytes)) fail("'" + path + "' is not a PNG file");
      if (bytes.size() > 0xffffffffu) fail("'" + path + "' is larger than 4 GiB");
      array.files.push_back(file);
      array.layers.push_back(std::move(bytes));
    }
    // Captures nothing, so it converts to the plain function pointer imageArrayCostFault takes;
    // the file list travels through the context pointer instead.
    auto name = [](const void* files, size_t l) {
      return "the image '" + (*static_cast<const std::vector<std::string>*>(files))[l] + "' (layer " +
             std::to_string(l) + ")";
    };
    // Runs once all layers are loaded, because matching sizes and the total concern the whole
    // array. It must also precede the move below, which empties the array it reads.
    std::string fault = imageArrayCostFault(array.layers, name, &array.files);
    if (!fault.empty()) fail("image array " + std::to_string(index) + ": " + fault);
    model.imageArrays.push_back(std::move(array));
  }

  void readLine(const std::string& text) {
    // Without a '#', find gives npos and substr keeps the whole line. A '#' cuts the line wherever
    // it stands, even inside a file name.
    std::string content = text.substr(0, text.find('#'));
    std::istringstream in(content);
    words.clear();
    next = 0;
    // Splitting on whitespace means no word is empty, which the text[0] tests rely on. It also
    // drops the carriage return of a CRLF line, and means a file name cannot contain spaces.
    for (std::string w; in >> w;) words.push_back(w);
    if (words.empty()) return;
    std::string keyword = word("a keyword");
    if (keyword == "param")
      readParameter();
    else if (keyword == "node")
      readNode();
    else if (keyword == "clip")
      readClip();
    else if (keyword == "link")
      readLink();
    else if (keyword == "track")
      readTrack();
    else if (keyword == "key")
      readKey();
    else if (keyword == "images")
      readImages();
    else
      fail("unknown keyword '" + keyword + "' (param, node, clip, link, track, key, images)");
  }
};

}  // namespace

ShowModel readShowText(const std::string& text, const std::string& sourceName, const std::string& imageDir) {
  Reader reader;
  reader.model.sourceName = sourceName;
  reader.imageDir = imageDir;
  std::istringstream in(text);
  for (std::string lineText; std::getline(in, lineText);) {
    // Counted before parsing, so numbering starts at 1 and includes blank and comment lines,
    // matching what an editor shows.
    ++reader.line;
    reader.readLine(lineText);
  }
  return reader.model;
}
