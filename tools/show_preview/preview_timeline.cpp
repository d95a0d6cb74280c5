// preview_timeline.cpp — the preview's keys as moves on the timeline, and the loop.
#include "tools/show_preview/preview_timeline.h"

#include <algorithm>
#include <cmath>

#include "platform/platform.h"

namespace {

// Page Up pressed at a node's start, or a moment after it, goes on to the node before.
constexpr double backAtAStart = 0.25;

// The show's end must not be below 0, as std::clamp is undefined for reversed bounds.
double clampToShow(const Timeline& timeline, double beat) { return std::clamp(beat, 0.0, timeline.end); }

// With nodes starting at 16 and 32, beat 33 goes back to 32, but beat 32.1 is within the quarter
// beat and goes to 16. With no start far enough behind, the answer is 0.
double previousStart(const Timeline& timeline, double beat) {
  double found = 0;
  for (const TimelineNode& node : timeline.scenes)
    if (node.start < beat - backAtAStart) found = std::max(found, node.start);
  return found;
}

// The comparison is strict, so a press exactly on a start moves on to the following one. After the
// last start it gives the show's end.
double nextStart(const Timeline& timeline, double beat) {
  double found = timeline.end;
  for (const TimelineNode& node : timeline.scenes)
    if (node.start > beat) found = std::min(found, node.start);
  return found;
}

// An empty or reversed span is stored but does not loop; wrapBeat relies on this for a length
// above 0.
void setLoop(Timeline& timeline, double start, double end) {
  timeline.loopStart = start;
  timeline.loopEnd = end;
  timeline.looping = end > start;
}

}  // namespace

// A node's end is exclusive, so a beat shared by two clips belongs to the one starting there.
// Where clips overlap, the higher index wins. The pointer leads into timeline.scenes and lasts
// only while that vector is unchanged.
const TimelineNode* sceneAt(const Timeline& timeline, double beat) {
  const TimelineNode* found = nullptr;
  for (const TimelineNode& node : timeline.scenes)
    if (beat >= node.start && beat < node.end && (!found || node.index > found->index)) found = &node;
  return found;
}

PreviewCommand commandForKey(Timeline& timeline, uint32_t key, uint32_t modifiers, double beat) {
  PreviewCommand command;
  double step = (modifiers & platformModifierShift) ? 8 : 1;
  auto seek = [&](double to) {
    command.action = PreviewAction::seek;
    command.beat = clampToShow(timeline, to);
  };
  switch (key) {
    case platformKeyEscape:
      command.action = PreviewAction::quit;
      break;
    case platformKeySpace:
      command.action = PreviewAction::togglePause;
      break;
    case platformKeyLeft:
      seek(beat - step);
      break;
    case platformKeyRight:
      seek(beat + step);
      break;
    case platformKeyPageUp:
      seek(previousStart(timeline, beat));
      break;
    case platformKeyPageDown:
      seek(nextStart(timeline, beat));
      break;
    case platformKeyHome:
      seek(0);
      break;
    case platformKeyL: {
      const TimelineNode* node = sceneAt(timeline, beat);
      // L switches a running loop off, and also clears the marks where no node is on screen.
      if (timeline.looping || !node) {
        setLoop(timeline, 0, 0);
      } else {
        // Cut at the show's end, because playback is held there and would not reach a later loop
        // end.
        setLoop(timeline, node->start, std::min(node->end, timeline.end));
      }
      command.action = PreviewAction::loopChanged;
      break;
    }
    case platformKeyLeftBracket:
      // An end behind the new start collapses onto it. With a loop from 8 to 16, [ at 20 gives 20
      // to 20, which is off, and ] at 24 then makes it 20 to 24.
      setLoop(timeline, beat, std::max(timeline.loopEnd, beat));
      command.action = PreviewAction::loopChanged;
      break;
    case platformKeyRightBracket:
      setLoop(timeline, std::min(timeline.loopStart, beat), beat);
      command.action = PreviewAction::loopChanged;
      break;
    case platformKey1:
    case platformKey2:
    case platformKey3:
    case platformKey4:
      command.action = PreviewAction::renderSize;
      // Counts on the codes of keys 1 to 4 being consecutive: shifts of 0 to 3 give 1, 2, 4 and 8.
      command.divisor = 1 << (key - platformKey1);
      break;
    case platformKeyF5:
      command.action = PreviewAction::reload;
      break;
    default:
      break;
  }
  return command;
}

double wrapBeat(const Timeline& timeline, double beat) {
  if (timeline.looping && beat >= timeline.loopEnd) {
    // In a loop from 8 to 12, beat 21 is 13 past the start, and 13 modulo 4 is 1, so it lands on
    // 9. Beats before the loop are left alone and play into it.
    double length = timeline.loopEnd - timeline.loopStart;
    beat = timeline.loopStart + std::fmod(beat - timeline.loopStart, length);
  }
  return clampToShow(timeline, beat);
}
