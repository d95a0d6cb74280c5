// project_loader.h — validation of the four show-description streams and the build of the
// engine's nodes, clips, parameters, tracks, image arrays and links from them.
#pragma once

#include "engine/engine.h"

// Checks every count, index and length of the streams against each other before anything is
// built; a bad stream stops the player with a message naming the stream, the field and the
// entry. Nothing is read past the end of a stream.
void validateProject(const ProjectStreams& streams, uint32_t factoryCount);

// Validates, then fills the engine, which must hold its factories and nothing of a show yet.
// Each image array is decoded through loadImageArray.
void loadProject(const ProjectStreams& streams, ImageArrayLoader loadImageArray);

// Frees everything loadProject built (nodes, standalone clips, parameters, image arrays and
// their textures) and starts the timeline dispatch afresh, so that another show can be loaded.
// The factories and what start-up made beside the show (programs, pipelines, probes, text
// layers) stay.
void unloadProject();

// The four streams of the built-in show.
ProjectStreams builtinProjectStreams();
