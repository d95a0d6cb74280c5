// preview_shaders.h — the programs rebuilt from the .glsl files on disk when one of their files
// is saved, each kept as it was when its new texts fail.
#pragma once

#include <string>
#include <vector>

#include "tools/show_preview/shader_sources.h"

// Programs reached by the changed files (named from the shaders folder) rebuilt from disk.
// Returns the programs rebuilt; error holds the first failure in one line ("program 10: the
// fragment stage does not compile: ..." or a file that cannot be read), empty when none failed.
std::vector<int> rebuildProgramsFromDisk(const ShaderSources& sources,
                                         const std::vector<std::string>& changed, std::string& error);
