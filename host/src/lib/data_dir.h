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

// `data_dir` resolved against the working directory, once at start-up, so the window, the
// local-file scope, the library's paths and the folder opener all name the same folder (the
// empty path is the working directory itself).
std::filesystem::path absolute_data_dir(const std::filesystem::path& data_dir);

// The XDG data home ($XDG_DATA_HOME, else $HOME/.local/share, else the account's home from the
// password database + .local/share); relative settings are ignored as the XDG rules require.
std::optional<std::filesystem::path> xdg_data_home();

// Creates the "data" folder inside the data folder with every missing parent, as start-up does;
// the operating system's error text on failure, or the Korean refusal of a folder whose parts
// are links out of it (see check_data_folder_links).
std::expected<void, std::string> create_data_subfolder(const std::filesystem::path& data_dir);

}  // namespace tovek
