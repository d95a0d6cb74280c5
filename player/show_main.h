// show_main.h — the player's spine: start-up, main loop and shutdown.
#pragma once

struct PlatformMessage;
struct PlayerOptions;

// Start-up, the main loop, then shutdown. Returns when the show is quit with
// Escape (or at once when no window could be made); the caller ends the process.
void showMain(const PlayerOptions& options);
// The window procedure: every dispatched message of the show's window.
void windowProc(const PlatformMessage& message);
