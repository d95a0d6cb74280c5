// library_text.h — the shared GLSL library and its extensions as single texts, for shaders put
// together at run time (the tests' harnesses) rather than by the stage manifest.
#pragma once

// A #define of every location of shaders/uniform_locations.h (timeLocation as TIME_LOCATION),
// as pasted right after "#version 430" into every stage text.
extern const char* const uniformLocationText;

// The library as pasted after the locations into the stage texts that carry it.
extern const char* const libraryText;

struct LibraryExtension {
  const char* file;  // e.g. "extensions/ext_dist_cone_y.glsl"
  const char* text;
};

// Every extension in manifest order; pasting all of them after the library is valid GLSL.
extern const LibraryExtension libraryExtensions[];
extern const int libraryExtensionCount;

// The pieces one family of programs shares (the mesh shape, the ray marcher), in manifest
// order; familyPieceCount entries, then a null one.
extern const LibraryExtension familyPieces[];
extern const int familyPieceCount;

// The family piece whose file is file (e.g. "mesh/mesh_shape.glsl"), or null.
const char* familyPieceText(const char* file);
