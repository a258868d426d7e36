#pragma once

#include <expected>
#include <filesystem>
#include <string>

#include "common/json.h"

namespace tovek {

// A unit of the data folder in the editor's form: {"key", "title", "titleEn", "point", "video",
// "learnerMade", "sentences": [{"ko", "en", "answers"}]}, the answers being the unit's literal
// answers and patterns. The editor opens it to edit a learner's own unit or to copy another.
std::expected<Json, std::string> read_unit_draft(const std::filesystem::path& data_dir,
                                                 const std::string& key);

}  // namespace tovek
