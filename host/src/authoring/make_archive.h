#pragma once

#include <expected>
#include <filesystem>

#include "authoring/unit_archive.h"
#include "common/json.h"

namespace tovek {

// tovek-cli make_archive {"source", "path", "title", optional "unit", "point", "video",
// "titleEn"}: builds a one-unit archive from a CSV or TSV table for sharing. Without "unit" the
// unit takes the next number free in the data folder. The result names the unit, its sentence
// count, how many recordings were made and the sentences left without one.
std::expected<Json, std::string> make_archive(const std::filesystem::path& data_dir,
                                              const Json& args, const UnitProgress& progress);

// The key after the highest unit number in the data folder's library ("Unit01" when empty).
std::expected<std::string, std::string> next_free_unit_key(const std::filesystem::path& data_dir);

}  // namespace tovek
