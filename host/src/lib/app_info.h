#pragma once

#include <expected>
#include <string>

#include "common/json.h"
#include "lib/commands.h"
#include "lib/host_state.h"

namespace tovek {

// The version the user sees, "20261022.2".
std::string build_label();
// The window title, "Tovek English V2 (20261022.2)".
std::string window_title();

// { version, title, dataDir } for the page.
Json app_info(const HostState& state);

// Creates the data folder if it is gone and shows it with the desktop's default handler.
std::expected<Json, std::string> open_data_dir(const HostState& state, HostServices& services);

}  // namespace tovek
