// shader_sources.cpp — the stage manifest read in C++, the texts assembled from disk, and the
// programs that use them.
#include "tools/show_preview/shader_sources.h"

#include <algorithm>
#include <cctype>
#include <fstream>
#include <map>
#include <set>
#include <sstream>

#include "gpu/program_table.h"
#include "shaders/library_text.h"
#include "shaders/stage_texts.h"

namespace {

// The manifest's rows as the packer reads them; program -1 marks a text shared by name.
struct ManifestText {
  // programNumber yields no negative value, so a shared text matches no extension or family row.
  int program = -1;
  std::string library;
  std::string body;
};

// Binary mode keeps the bytes as they are on disk. An empty file counts as read, with empty
// content; a file that does not open leaves content untouched.
bool readFile(const std::string& path, std::string& content) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return false;
  std::stringstream text;
  text << in.rdbuf();
  content = text.str();
  return !in.bad();
}

// Without a # the find gives npos and the whole line is kept. A blank or comment-only line gives
// no words.
std::vector<std::string> wordsOf(const std::string& line) {
  std::istringstream in(line.substr(0, line.find('#')));
  std::vector<std::string> words;
  for (std::string word; in >> word;) words.push_back(word);
  return words;
}

// Three digits at most keep std::stoi in range, and digits alone rule out signs. A number that is
// too large is still written to value before the refusal, so callers must not use it then.
bool programNumber(const std::string& word, int& value) {
  if (word.empty() || word.size() > 3 || !std::all_of(word.begin(), word.end(), ::isdigit)) return false;
  value = std::stoi(word);
  return value < programCount;
}

// The stages by name, and the suffix of each one's files.
const char* const stageNames[] = {"compute", "vertex", "geometry", "fragment"};
// In the same order as stageNames, since an index found there picks the suffix here.
const char* const stageSuffixes[] = {"comp", "vert", "geom", "frag"};

}  // namespace

// Works in two passes. The first checks the whole manifest into local tables, so a refused one
// leaves sources as it was. The second builds the piece lists, which lets extension and family
// rows stand after the texts they apply to; a library must come before a text that names it.
bool readShaderSources(const std::string& folder, ShaderSources& sources, std::string& error) {
  const std::string name = "stage_manifest.txt";
  std::string content;
  if (!readFile(folder + "/" + name, content)) {
    error = folder + "/" + name + " cannot be read";
    return false;
  }
  std::map<std::string, std::vector<std::string>> libraries;
  std::vector<std::pair<std::string, std::vector<int>>> extensions, families;
  std::vector<ManifestText> texts;
  std::istringstream lines(content);
  int lineNumber = 0;
  // Returns false so that a caller can report and leave in one statement. It sees lineNumber by
  // reference and so names the line being read.
  auto fail = [&](const std::string& what) {
    error = name + ":" + std::to_string(lineNumber) + ": " + what;
    return false;
  };
  for (std::string line; std::getline(lines, line);) {
    ++lineNumber;
    std::vector<std::string> words = wordsOf(line);
    if (words.empty()) continue;
    const std::string& record = words[0];
    if (record == "library") {
      if (words.size() < 3) return fail("library " + (words.size() > 1 ? words[1] : "") + " lists no pieces");
      // A repeated library name replaces the earlier list, for texts already read as well, because
      // the lists are looked up only after the last line.
      libraries[words[1]] = std::vector<std::string>(words.begin() + 2, words.end());
    } else if (record == "extension" || record == "family") {
      if (words.size() < 3)
        return fail(record + " " + (words.size() > 1 ? words[1] : "") + " lists no programs");
      std::vector<int> programs;
      for (size_t i = 2; i < words.size(); ++i) {
        int program = 0;
        if (!programNumber(words[i], program)) return fail("'" + words[i] + "' is not a program index");
        programs.push_back(program);
      }
      (record == "extension" ? extensions : families).push_back({words[1], programs});
    } else if (record == "text") {
      if (words.size() != 6) return fail("a text row has number, stage, program, library and body");
      // Numbers must run from 0 without gaps, because a text's number is later its index into
      // sources.pieces.
      if (words[1] != std::to_string(texts.size()))
        return fail("text " + words[1] + " is out of order: text " + std::to_string(texts.size()) +
                    " comes next");
      ManifestText text;
      if (words[3] != "-" && !programNumber(words[3], text.program))
        return fail("'" + words[3] + "' is not a program index");
      text.library = words[4];
      // Checked here so that the later lookup finds an entry; operator[] would quietly add an
      // empty list for an unknown name.
      if (text.library != "none" && !libraries.count(text.library))
        return fail("unknown library '" + text.library + "'");
      size_t kind =
          std::find(std::begin(stageNames), std::end(stageNames), words[2]) - std::begin(stageNames);
      // A failed search gives the array's size, so this test must come before kind is used as an
      // index.
      if (kind >= std::size(stageNames)) return fail("unknown stage '" + words[2] + "'");
      // A text not written yet gets the do-nothing body of its stage.
      text.body =
          words[5] == "pending" ? std::string("pending/pending.") + stageSuffixes[kind] + ".glsl" : words[5];
      texts.push_back(text);
    } else if (record != "program") {
      // A program row is accepted without its words being read.
      return fail("unknown record '" + record + "'");
    }
  }
  // stageTextsOf returns indices into the player's own text table, and they are used on pieces
  // without a bounds check, so the two counts have to agree.
  if (texts.size() != static_cast<size_t>(stageTextCount)) {
    error = name + ": " + std::to_string(texts.size()) + " texts listed, the player has " +
            std::to_string(stageTextCount);
    return false;
  }
  sources.folder = folder;
  sources.pieces.assign(texts.size(), {});
  std::set<std::string> files;
  for (size_t n = 0; n < texts.size(); ++n) {
    const ManifestText& text = texts[n];
    std::vector<std::string>& pieces = sources.pieces[n];
    // The order is the order of pasting: library pieces, then extensions for the full library
    // only, then families, and the body last, because GLSL needs a declaration before its use.
    // Within the extensions and families the manifest's row order is kept.
    if (text.library != "none") pieces = libraries[text.library];
    auto holds = [&](const std::vector<int>& programs) {
      return std::find(programs.begin(), programs.end(), text.program) != programs.end();
    };
    if (text.library == "full")
      for (const auto& [file, programs] : extensions)
        if (holds(programs)) pieces.push_back(file);
    for (const auto& [file, programs] : families)
      if (holds(programs)) pieces.push_back(file);
    pieces.push_back(text.body);
    // The set drops files shared by several texts and leaves the names sorted.
    files.insert(pieces.begin(), pieces.end());
  }
  sources.files.assign(files.begin(), files.end());
  return true;
}

bool assembleStageText(const ShaderSources& sources, int text, std::string& assembled, std::string& error) {
  // GLSL wants #version ahead of everything but comments and white space, so it is put in before
  // any piece. The files are read anew on each call, which is how a saved edit gets in. After a
  // failure assembled holds only the part up to the unreadable file.
  assembled = std::string("#version 430\n") + uniformLocationText;
  const std::vector<std::string>& pieces = sources.pieces[static_cast<size_t>(text)];
  for (size_t position = 0; position < pieces.size(); ++position) {
    std::string content;
    if (!readFile(sources.folder + "/" + pieces[position], content)) {
      error = sources.folder + "/" + pieces[position] + " cannot be read";
      return false;
    }
    // A #line before each piece makes a driver's log name the piece and the line in its file.
    assembled += "#line 1 " + std::to_string(position) + "\n" + content;
    // A #line directive must start a line of its own, so a piece without a final newline is given
    // one.
    if (content.empty() || content.back() != '\n') assembled += "\n";
  }
  return true;
}

std::vector<int> stageTextsOf(int program) {
  std::vector<int> texts;
  // The program's stages lie side by side in the stage table from this index on. Each source
  // points into stageTexts, so subtracting the array's start gives the text number.
  int first = programFirstStage(program);
  for (int s = 0; s < programTable.stageCounts[program]; ++s)
    texts.push_back(static_cast<int>(programTable.stageTable[first + s].source - stageTexts));
  return texts;
}

// Needs sources filled by a successful readShaderSources. Names are compared as exact strings, so
// a changed file must be spelled as in the manifest. Each program is added at most once, however
// many of its texts or files match.
std::vector<int> programsHolding(const ShaderSources& sources, const std::vector<std::string>& files) {
  std::vector<int> programs;
  for (int program = 0; program < programTable.programTotal; ++program) {
    bool holds = false;
    for (int text : stageTextsOf(program)) {
      const std::vector<std::string>& pieces = sources.pieces[static_cast<size_t>(text)];
      for (const std::string& file : files)
        holds = holds || std::find(pieces.begin(), pieces.end(), file) != pieces.end();
    }
    if (holds) programs.push_back(program);
  }
  return programs;
}
