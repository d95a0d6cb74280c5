// preview_status.h — the preview's on-screen lines, drawn over the bottom of the window with the
// loading screen's outline font.
#pragma once

// Draws info on a dark band along the bottom of the window in white, and under it, where error
// is not empty, the error in red. A line too long for the window is narrowed to fit. Leaves the
// GL state as it found it.
void drawStatusLines(const char* info, const char* error);
