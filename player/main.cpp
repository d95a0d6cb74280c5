// main.cpp — process entry of the player: the command line asks only for help or the version.
#include "platform/platform.h"
#include "player/command_line.h"
#include "player/show_main.h"

int main(int argumentCount, char** arguments) {
  readPlayerCommandLine(argumentCount, arguments);
  showMain();
  platformExitProcess(0);
}
