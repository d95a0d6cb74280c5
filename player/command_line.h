// command_line.h — what the player's command line may ask for. The show itself reads none of
// it: the player plays the same show however it is started.
#pragma once

// Reads the arguments after the program name. --help and --version print to standard output
// and end the process with exit code 0; anything unknown prints what was wrong and the usage
// to standard error and ends it with exit code 2.
void readPlayerCommandLine(int argumentCount, char** arguments);
