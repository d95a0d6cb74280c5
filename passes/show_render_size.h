// show_render_size.h — the size the show's scenes render at, which may change from one frame to
// the next, and the scaling of a picture of another size into the window.
#pragma once

#include <cstdint>

// The smallest side a render size may have: the pipelines' coarsest target is an eighth of the
// render size each way, and it must keep at least one pixel.
constexpr int32_t smallestRenderSide = 8;

// From the next scene frame on, the pipelines render at width x height (renderWidth and
// renderHeight), and every scene frame is scaled to fill the window (windowWidth x
// windowHeight), linearly filtered. At the window's own size frames draw straight into the
// window, as they do before the first call. Stops with a message for a side below
// smallestRenderSide or above the window's.
void setShowRenderSize(int32_t width, int32_t height);

// Binds the framebuffer a scene frame's last pass draws into: the window's, or, after
// setShowRenderSize with a size other than the window's, a target of the render size with its
// viewport.
void beginShowFrame();
// Scales what the frame drew into that target into the whole window; the window's framebuffer,
// the viewport, the current program and the texture units are as beginShowFrame left them.
// Nothing when the frame went straight into the window.
void endShowFrame();

// Gives back the target that smaller frames are drawn into (tests that make their own contexts).
void releaseShowFrameTarget();
