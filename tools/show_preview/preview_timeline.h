// preview_timeline.h — where the preview stands on the show's timeline and where its keys move
// it: beats, node starts, the loop and the end. Plain data, no GL.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

// A node as the preview names and visits it.
struct TimelineNode {
  uint32_t index;  // in the show's node list
  std::string kind;
  double start, end;
};

struct Timeline {
  std::vector<TimelineNode> scenes;  // the scene nodes, by start
  double end = 0;                    // where the show ends (the first end node, or the last clip's end)
  bool looping = false;              // a loop is set and has a length
  double loopStart = 0, loopEnd = 0;
};

// What a key asks of the preview.
enum class PreviewAction {
  none,
  quit,
  togglePause,
  seek,        // to the beat given with it
  renderSize,  // to the divisor given with it (1, 2, 4 or 8)
  reload,
  loopChanged,
};

struct PreviewCommand {
  PreviewAction action = PreviewAction::none;
  double beat = 0;  // seek: where to
  int divisor = 1;  // renderSize
};

// The command of a key pressed at beat (the platform's key code and modifier bits); changes
// the timeline's loop for L, [ and ].
PreviewCommand commandForKey(Timeline& timeline, uint32_t key, uint32_t modifiers, double beat);

// Where playing on to beat lands: inside the loop it goes round (back by the loop's length until
// it is inside), and it never runs past the show's end.
double wrapBeat(const Timeline& timeline, double beat);

// The scene node on screen at beat (the last one whose clip holds it), or null.
const TimelineNode* sceneAt(const Timeline& timeline, double beat);
