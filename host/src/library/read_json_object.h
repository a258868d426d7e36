#pragma once

#include <expected>
#include <filesystem>
#include <string>

#include "common/json.h"

namespace tovek {

// Reads a content file as a JSON object (leading U+FEFF skipped, member order kept); fails with
// one of the three Korean messages of the data-folder rules.
std::expected<Json, std::string> read_json_object(const std::filesystem::path& file);

}  // namespace tovek
