/*
 * Hands the command line to vm::RunGame and returns its result as the exit status.
 */
#include "app/command_line.h"

int main(int argc, char** argv) {
    return vm::RunGame(argc, argv);
}
