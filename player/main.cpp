// main.cpp — process entry of the player: the command line asks for help, the version, a fixed
// render size or the run's figures.
#include "platform/platform.h"
#include "player/command_line.h"
#include "player/show_main.h"

int main(int argumentCount, char** arguments) {
  showMain(readPlayerCommandLine(argumentCount, arguments));
  platformExitProcess(0);
}
