// show_globals.h — the global values owned by the spine and read by the rest.
#pragma once

#include <cstdint>

struct PlatformDeviceContext;

extern int renderWidth;                       // 1280: every full-size render target (and the loading picture)
extern int renderHeight;                      // 720: full-size render targets and the letterboxed viewport
extern int windowWidth;                       // 1280: window and display mode
extern int windowHeight;                      // 720: window and display mode
extern PlatformDeviceContext* deviceContext;  // what every buffer swap presents to
extern float showTime;                        // beats; written each frame, rewritten by time remapping
extern int32_t frameIndex;                    // main-loop frames completed (uniform location 1013)
