#pragma once

#include <string>

namespace tovek {

// Shows `message` in a modal error dialog titled with the product name and returns once the
// user closes it. A program started from the desktop has no terminal, so a start-up failure
// must be seen on screen. Does nothing when there is no display to show it on.
void show_fatal_dialog(const std::string& message);

}  // namespace tovek
