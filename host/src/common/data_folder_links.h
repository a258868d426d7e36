#pragma once

#include <expected>
#include <filesystem>
#include <string>

namespace tovek {

// Fails with a Korean message when data/, mp3/ or images/ of the data folder, or the review log
// data/reviews.sqlite3, is a symbolic link that leads out of the data folder (or nowhere):
// every file written through it would land elsewhere, beyond what the user sees as their data.
// A link that stays inside the folder, and a data folder that is itself a link, are accepted.
std::expected<void, std::string> check_data_folder_links(const std::filesystem::path& data_dir);

}  // namespace tovek
