#pragma once

namespace tovek {

// The whole program: starts the shell with the set-up step and runs until the window closes.
// Returns the exit status; when the shell cannot start it writes the fatal message to the
// standard error stream, shows it in a dialog when there is a display, and returns 1 once the
// dialog is closed.
int start_program(int argc, char** argv);

}  // namespace tovek
