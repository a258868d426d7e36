#pragma once

#include <expected>
#include <filesystem>
#include <string>

#include "common/json.h"

namespace tovek {

Json get_history(const std::filesystem::path& data_dir);
std::expected<Json, std::string> save_result(const std::filesystem::path& data_dir,
                                             const Json& new_result);
// The backup path as text, or null when there was nothing to back up.
std::expected<Json, std::string> reset_history(const std::filesystem::path& data_dir);

}  // namespace tovek
