// backend.h — what the SDL2 backend's files share among themselves (not part of the contract).
#pragma once

// Called by platformExitProcess on the way out, before the process ends; set by the window
// code to give the display its own mode back.
extern void (*backendExitHook)();
