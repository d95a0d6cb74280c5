// main.cpp — process entry of the player: no command line is read.
#include "platform/platform.h"
#include "player/show_main.h"

int main() {
  showMain();
  platformExitProcess(0);
}
