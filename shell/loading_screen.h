// loading_screen.h — the loading screen shown between start-up steps: the progress bar, its
// line of text and the count of loading frames start-up produces.
#pragma once

#include <cstdint>

extern uint32_t loadStep;       // loading frames shown so far
extern bool firstLoadingFrame;  // true until the first loadingFrame has run

// Loading frames start-up produces: text layers + 41 + probes + 2 x the node count, from the
// built-in data.
uint32_t computeLoadingTotal();
// The same count for a show description of nodeCount nodes and the built-in tables.
uint32_t loadingTotalFor(uint32_t nodeCount);
extern uint32_t loadingTotal;  // computeLoadingTotal() of the built-in data

// Off-line renderers present the loading frames to nobody: they clear loadingHolds so that the
// first and last frames do not hold the screen for a second, and may watch the progress.
extern bool loadingHolds;                                       // true: the one-second holds
extern void (*loadingProgress)(uint32_t step, uint32_t total);  // after each frame; null: none

// A long load step calls loadingKeepAlive between its parts; it redraws at most this often.
extern uint32_t loadingRedrawMilliseconds;

// One quad covering the left fill fraction of the 2a x 2b rectangle centred on (x, y).
void drawBarSegment(float halfWidth, float halfHeight, float centreX, float centreY, float fill);

// Clears to black and draws the bar and its line of text for step of total, letterboxed.
void drawProgress(uint32_t step, uint32_t total);

// Called after every load step: the first call presents a black frame that stays up for one
// second; then every waiting message is handled (a quit ends the process with exit code 0), the
// next progress picture is presented, and on the last counted frame a one-second pause and eight
// black frames follow. The steps go on behind the black second: the pictures of those that end
// in it are presented one after another, in order, by the first call or redraw after it (with
// loadingHolds cleared there is no such second).
void loadingFrame();

// Between the parts of a long load step (the faces of a probe build, the passes of a frame):
// once loadingRedrawMilliseconds have passed since the last picture, handles every waiting
// message as loadingFrame does and presents that picture again, at the render size it was drawn
// for, without counting a frame; once the black second is over, the pictures held for it are
// presented instead. Every GL state it changes is put back (bindings, program,
// framebuffers, matrices, enables, blending, masks, viewport), so a frame drawn with redraws
// between its passes equals one drawn without. Does nothing before the first counted frame and
// after the last.
void loadingKeepAlive();
