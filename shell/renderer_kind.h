// renderer_kind.h — whether the current GL context draws on the processor rather than a GPU.
#pragma once

// True for the renderer names of Mesa's software renderers (llvmpipe, softpipe, swrast) and of
// SwiftShader; false for anything else, null included.
bool softwareRendererNamed(const char* renderer);
// softwareRendererNamed of the current context's GL_RENDERER.
bool rendererIsSoftware();
