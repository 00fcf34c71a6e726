#pragma once
// The program's entry: single instance and hand-off, the companion library, the splash, creating
// the windows in order, the message loop and the orderly shutdown.

namespace orvel {

// Runs the player (or hands the arguments to the one already running) and returns the exit code.
int runPlayer(int argc, char** argv);

} // namespace orvel
