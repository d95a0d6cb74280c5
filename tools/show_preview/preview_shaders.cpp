// preview_shaders.cpp — rebuilding the programs that hold a changed file.
#include "tools/show_preview/preview_shaders.h"

#include "gpu/program_table.h"

// Assembles the stage texts of each affected program afresh and hands them over in stage order. A
// program whose text cannot be read or built is passed over while the others still get their turn,
// and the first reason is the one reported.
std::vector<int> rebuildProgramsFromDisk(const ShaderSources& sources,
                                         const std::vector<std::string>& changed, std::string& error) {
  std::vector<int> rebuilt;
  error.clear();
  for (int program : programsHolding(sources, changed)) {
    std::vector<std::string> texts;
    std::string why;
    for (int text : stageTextsOf(program)) {
      texts.emplace_back();
      if (!assembleStageText(sources, text, texts.back(), why)) break;
    }
    if (why.empty()) {
      std::vector<const char*> pointers;
      // Taken only when texts is complete, since a growing vector can move its strings and leave
      // earlier pointers dangling.
      for (const std::string& text : texts) pointers.push_back(text.c_str());
      char message[1024] = {};
      if (rebuildProgram(program, pointers.data(), message, sizeof message)) {
        rebuilt.push_back(program);
        continue;
      }
      why = message;
    }
    if (error.empty()) error = why;
  }
  return rebuilt;
}
