// shader_sources.h — the stage texts put together at run time from the .glsl files on disk, as
// shaders/stage_manifest.txt says, and which programs a changed file reaches.
#pragma once

#include <string>
#include <vector>

// What the manifest says makes each stage text: the files pasted after "#version 430" and the
// uniform locations, in order, named from the shaders folder.
struct ShaderSources {
  std::string folder;                            // the shaders folder
  std::vector<std::vector<std::string>> pieces;  // by text number
  std::vector<std::string> files;                // every file any text holds, once each, sorted
};

// Reads folder/stage_manifest.txt. False with "stage_manifest.txt:LINE: what is wrong" in error
// when it cannot be read or does not describe every stage text of the player.
bool readShaderSources(const std::string& folder, ShaderSources& sources, std::string& error);

// Text number `text` from the files on disk, as the build assembles it: false with the file
// that could not be read in error.
bool assembleStageText(const ShaderSources& sources, int text, std::string& assembled, std::string& error);

// The programs (ascending) that have a stage text holding one of the files (named from the
// shaders folder).
std::vector<int> programsHolding(const ShaderSources& sources, const std::vector<std::string>& files);

// The text number of each stage of program i, in its stage table order.
std::vector<int> stageTextsOf(int program);
