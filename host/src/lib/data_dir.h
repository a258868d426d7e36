#pragma once

#include <expected>
#include <filesystem>
#include <optional>
#include <string>

namespace tovek {

// Where the learning data lives: TOVEK_DATA_DIR verbatim when set (even empty), else the
// per-user data folder + "TovekEnglish", else the relative "TovekEnglish".
// `env_value` is the variable's value or nullptr; `user_data_dir` the XDG data home if known.
std::filesystem::path resolve_data_dir(const char* env_value,
                                       const std::optional<std::filesystem::path>& user_data_dir);

// The XDG data home as GLib determines it ($XDG_DATA_HOME, else $HOME/.local/share).
std::optional<std::filesystem::path> xdg_data_home();

// Creates the "data" folder inside the data folder with every missing parent, as start-up does;
// the operating system's error text on failure.
std::expected<void, std::string> create_data_subfolder(const std::filesystem::path& data_dir);

}  // namespace tovek
