/*
 * Hands the whole program to the player's startup routine and returns its exit code.
 */
#include "app/Startup.h"

int main(int argc, char** argv) {
    return orvel::runPlayer(argc, argv);
}
