#pragma once

#include <expected>
#include <filesystem>
#include <optional>
#include <string>

#include "shell/shell.h"

namespace tovek {

// The one-time set-up before the page may send anything: resolves the data folder to an absolute
// path (`env_data_dir` is TOVEK_DATA_DIR or nullptr), creates its "data" folder, opens the folder
// to the page's local-file addresses, publishes HostState and titles the window.
std::expected<void, std::string> run_setup(
    Shell& shell, const char* env_data_dir,
    const std::optional<std::filesystem::path>& user_data_dir);

}  // namespace tovek
