// show_text_writer.cpp — the text form of a show: parameters with their slots, nodes with their
// links, clips with their tracks and keys, image arrays.
#include "tools/showdump/show_text_writer.h"

#include "tools/showc/float_text.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

// Writes a ShowModel as the show text that showc parses, building one string from parameters,
// clips with their links, tracks and keys, and image arrays. That order is required, because the
// parser refuses parameters after nodes and links after tracks. Small helpers turn codes, numbers
// and parameter references into words. Every track's parameter index must lie within the model's
// parameter list.
std::string codeText(uint16_t code, const char* (*wordFor)(uint16_t)) {
  const char* word = wordFor(code);
  return word ? word : std::to_string(code);
}

void appendValues(std::string& out, const std::vector<float>& values) {
  // Puts a space before each value, so callers add none after the "=".
  for (float v : values) out += " " + floatText(v);
}

std::string parameterRef(const ShowModel& model, uint32_t index) {
  const std::string& name = model.parameters[index].name;
  // The parser accepts either form and tells them apart by the first character, as names never
  // start with a digit.
  return name.empty() ? std::to_string(index) : name;
}

}  // namespace

// showdump saves each layer under this name and the text refers to it by the same one, so both
// must go through here.
std::string imageFileName(size_t array, size_t layer) {
  return "image_" + std::to_string(array) + "_" + std::to_string(layer) + ".png";
}

std::string writeShowText(const ShowModel& model) {
  std::string out;
  out += "# Show description, written by showdump. showc compiles it back into the same streams.\n";
  out += "#   param INDEX [NAME] COMPONENTS = DEFAULTS...\n";
  out += "#   node INDEX TYPE START END BLEND INTERPOLATION, then its links: link KIND VALUE\n";
  out += "#   clip INDEX START END BLEND INTERPOLATION\n";
  out += "#   track PARAMETER, then its keys: key TIME [flags F] = VALUES...  (times are clip-local beats)\n";
  out += "#   images INDEX = PNG FILES...\n";

  out += "\n# Parameters (" + std::to_string(model.parameters.size()) + ")\n";
  // Slots number the components of all parameters in a row: sizes 3, 1 and 4 are shown as "slots
  // 0-2", "slot 3" and "slots 4-7". They stand behind a '#', so the parser ignores them.
  uint32_t slot = 0;
  for (size_t m = 0; m < model.parameters.size(); ++m) {
    const ShowParameter& p = model.parameters[m];
    std::string line = "param " + std::to_string(m);
    if (!p.name.empty()) line += " " + p.name;
    line += " " + std::to_string(p.defaults.size()) + " =";
    appendValues(line, p.defaults);
    size_t n = p.defaults.size();
    line += "  # slot" + (n == 1 ? " " + std::to_string(slot)
                                 : "s " + std::to_string(slot) + "-" + std::to_string(slot + n - 1));
    out += line + "\n";
    slot += static_cast<uint32_t>(n);
  }

  for (size_t i = 0; i < model.clips.size(); ++i) {
    const ShowClip& c = model.clips[i];
    if (i == 0 && model.nodeCount > 0) out += "\n# Nodes (" + std::to_string(model.nodeCount) + ")\n";
    // True once, at the first standalone clip; in a show without nodes that is clip 0.
    if (i == model.nodeCount)
      out += "\n# Standalone clips (" + std::to_string(model.clips.size() - model.nodeCount) + ")\n";
    if (i >= model.nodeCount) out += "\n";
    bool node = i < model.nodeCount;
    // Both kinds share one numbering, which the parser insists on.
    out += (node ? "node " : "clip ") + std::to_string(i) + " ";
    if (node) out += codeText(c.nodeType, nodeTypeWord) + " ";
    out += floatText(c.start) + " " + floatText(c.end) + " " + codeText(c.blendMode, blendWord) + " " +
           codeText(c.interpolation, interpolationWord) + "\n";
    for (const ShowLink& l : c.links)
      out += "  link " + codeText(l.kind, linkKindWord) + " " + std::to_string(l.value) + "\n";
    bool hermite = c.interpolation == interpolationHermiteKind;
    for (const ShowTrack& t : c.tracks) {
      out += "  track " + parameterRef(model, t.parameter) + "\n";
      for (const ShowKey& k : t.keys) {
        out += "    key " + floatText(k.time);
        // Written even when 0, but only for Hermite clips, since the parser rejects the word in
        // any other.
        if (hermite) out += " flags " + std::to_string(k.flags);
        out += " =";
        appendValues(out, k.values);
        out += "\n";
      }
    }
  }

  if (!model.imageArrays.empty())
    out += "\n# Image arrays (" + std::to_string(model.imageArrays.size()) + ")\n";
  for (size_t a = 0; a < model.imageArrays.size(); ++a) {
    // A layer keeps the file name it was read from if there is one. Models decoded from streams
    // have none, so array 0 with two layers lists image_0_0.png and image_0_1.png.
    const ShowImageArray& array = model.imageArrays[a];
    out += "images " + std::to_string(a) + " =";
    for (size_t l = 0; l < array.layers.size(); ++l)
      out += " " + (l < array.files.size() ? array.files[l] : imageFileName(a, l));
    out += "\n";
  }
  return out;
}
