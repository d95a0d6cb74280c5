// backend.h — what the SDL2 backend's files share among themselves (not part of the contract).
#pragma once

// Called by platformExitProcess on the way out, before the process ends; set by the window
// code to give the display its own mode back.
extern void (*backendExitHook)();

// Silences the ALSA library's own messages (a machine without sound card prints eight lines of
// them while SDL looks for a device); the player says in one line why it plays silently. Call
// before SDL starts its audio subsystem.
void quietAlsa();
