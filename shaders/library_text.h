// library_text.h — the shared GLSL library and its extensions as single texts, for shaders put
// together at run time (the tests' harnesses) rather than by the stage manifest.
#pragma once

// The library as pasted after "#version 430" into the stage texts that carry it.
extern const char* const libraryText;

struct LibraryExtension {
  const char* file;  // e.g. "ext_dist_cone_y.glsl"
  const char* text;
};

// Every extension in manifest order; pasting all of them after the library is valid GLSL.
extern const LibraryExtension libraryExtensions[];
extern const int libraryExtensionCount;
