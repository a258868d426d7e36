#pragma once

#include <expected>
#include <filesystem>
#include <string>
#include <vector>

#include "common/json.h"

namespace tovek {

// Writes the named units of the data folder (shipped, imported or made) as one archive in the
// import layout at `target`: their toc.json and units.json entries exactly as the folder holds
// them, their recordings and overview pictures byte for byte. Importing it into an empty folder
// gives the same entries and files. The result counts units, recordings and pictures; the error
// is a Korean message.
std::expected<Json, std::string> export_units(const std::filesystem::path& data_dir,
                                              const std::vector<std::string>& keys,
                                              const std::filesystem::path& target);

}  // namespace tovek
