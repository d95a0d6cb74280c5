// dispatch.h — the per-frame choice of the node on screen, the delta time and the node calls.
#pragma once

class Node;

extern float previousShowTime;  // show time of the previous dispatch; 0 before the first
extern float deltaTime;         // show time since the previous dispatch, never below 0.0001
extern Node* lastActiveNode;    // the node the previous dispatch ran; null after a frame without one

// The last enabled node whose clip holds t (0 for negative t; NaN matches none), or null.
Node* findActiveNode(float t);

// The node dispatchFrame(t) runs: the active node, unless the step from previousShowTime to t
// passed the start of a node that ends the show, which then runs instead. The first step of a
// run (from 0) crosses nothing, so a still taken fresh after the end is not the end.
Node* chooseNode(float t);

// Chooses the node for t, updates deltaTime, evaluates the tracks and runs the node's
// activate (when it changed), beforeFrame, drawFrame and afterFrame. True when a node ran.
bool dispatchFrame(float t);
