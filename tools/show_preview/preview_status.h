// preview_status.h — the preview's on-screen line, drawn over the bottom of the window with the
// loading screen's outline font.
#pragma once

// Draws text on a dark band along the bottom of the window: white, or red for an error. Leaves
// the GL state as it found it.
void drawStatusLine(const char* text, bool error);
