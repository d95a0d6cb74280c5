// preview_show.h — the show text compiled in the running preview and the engine rebuilt from it,
// with the last good show kept when an edit is refused.
#pragma once

#include <string>

#include "tools/show_preview/preview_timeline.h"
#include "tools/show_render/render_show.h"

struct PreviewShow {
  std::string path;    // the show text
  std::string images;  // its title cards; empty: beside it
  RenderShow current;  // the show the engine plays: the last that compiled and loaded
};

// Compiles the text at show.path and rebuilds the engine from it. On a fault (the text's own,
// "show.txt:12: ...", or one the engine refuses, "show.txt: show data: ...") the engine plays
// the show it had, and error says what was wrong in one line. The start-up must have run.
bool reloadShowText(PreviewShow& show, std::string& error);

// The timeline of the current show: its scene nodes and its end.
Timeline timelineOf(const PreviewShow& show);
