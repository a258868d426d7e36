#pragma once

#include <expected>
#include <filesystem>
#include <string>

#include "common/json.h"

namespace tovek {

// The library record of the data folder (units, dataDir, sentenceCount, missingAudio,
// missingImages).
std::expected<Json, std::string> get_library(const std::filesystem::path& data_dir);

}  // namespace tovek
