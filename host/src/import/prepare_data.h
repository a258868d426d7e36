#pragma once

#include <expected>
#include <filesystem>
#include <string>

#include "common/json.h"
#include "import/import_archive.h"

namespace tovek {

// First-run installation of the shipped TovekData.zip: the import summary, or null when nothing
// needed installing.
std::expected<Json, std::string> prepare_data(const std::filesystem::path& data_dir,
                                              const ImportProgress& progress);

}  // namespace tovek
