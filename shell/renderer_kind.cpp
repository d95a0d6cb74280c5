// renderer_kind.cpp — the software renderers known by their GL_RENDERER names.
#include "shell/renderer_kind.h"

#include <GL/gl.h>

#include <cstring>

namespace {

// Words that GL_RENDERER holds only for renderers that draw on the processor.
const char* const softwareRendererWords[] = {"llvmpipe", "softpipe", "swrast", "Software Rasterizer",
                                             "SwiftShader"};

}  // namespace

bool softwareRendererNamed(const char* renderer) {
  if (!renderer) return false;
  for (const char* word : softwareRendererWords) {
    if (std::strstr(renderer, word)) return true;
  }
  return false;
}

bool rendererIsSoftware() {
  return softwareRendererNamed(reinterpret_cast<const char*>(glGetString(GL_RENDERER)));
}
