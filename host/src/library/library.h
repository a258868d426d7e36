#pragma once

#include <expected>
#include <filesystem>
#include <string>

#include "common/json.h"

namespace tovek {

// The library record of the data folder (units, dataDir, sentenceCount, missingAudio,
// missingImages) as one line of JSON text, the form the command channel carries.
std::expected<std::string, std::string> get_library_text(const std::filesystem::path& data_dir);

// The same record as a JSON value.
std::expected<Json, std::string> get_library(const std::filesystem::path& data_dir);

}  // namespace tovek
