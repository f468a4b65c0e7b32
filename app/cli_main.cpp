/*
 * Starts the program and returns RunCli's answer as exit status.
 */
#include "app/cli_command.h"

int main(int argc, char** argv) { return RunCli(argc, argv); }
