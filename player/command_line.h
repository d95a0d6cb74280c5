// command_line.h — what the player's command line may ask for. The show itself reads none of
// it: the player plays the same show however it is started, only its render size and what it
// reports may change.
#pragma once

#include <cstdint>

// What the command line asked of the player.
struct PlayerOptions {
  // --render-size WxH: the scenes always render at this size, scaled to the window. Zero: the
  // player chooses from the time its frames take (player/render_size_policy.h).
  int32_t renderWidth = 0, renderHeight = 0;
  bool stats = false;  // --stats: one line of figures on standard error as the player ends
};

// Reads the arguments after the program name. --help and --version print to standard output
// and end the process with exit code 0; anything unknown, or a value that cannot be used,
// prints what was wrong and the usage to standard error and ends it with exit code 2.
PlayerOptions readPlayerCommandLine(int argumentCount, char** arguments);
