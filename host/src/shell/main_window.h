#pragma once

#include <webkit2/webkit2.h>

#include <filesystem>

namespace tovek {

// Builds the program's one window around `view`, hidden: the page decides when it appears.
// It opens with the geometry remembered in `geometry_file` (else the initial size, centred), in
// the page's colours, and remembers its geometry there when it closes.
GtkWindow* create_main_window(GtkApplication* app, WebKitWebView* view,
                              const std::filesystem::path& geometry_file);

// Un-minimises, shows and focuses the window.
void present_window(GtkWindow* window);

}  // namespace tovek
