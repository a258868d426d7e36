#pragma once

#include <cstddef>
#include <expected>
#include <filesystem>
#include <string>

#include "common/json.h"

namespace tovek {

struct MergeCounts {
  std::size_t added = 0;
  std::size_t updated = 0;
};

struct MergedContent {
  Json object;
  MergeCounts counts;
};

// The merge in memory: `base` with its member names turned into unit keys, then every member of
// `imported` added or put in place of the same unit.
MergedContent merge_content(const Json& base, const Json& imported);

// Merges an archive's toc or units object into the data folder's file unit by unit: every
// member name becomes its unit key, units the archive does not name keep content and place, a
// named unit takes the archive's value whole in place, new units are appended in archive order.
// The file is rewritten even when nothing changed. A file that exists but is no readable object
// is first copied aside as "<stem>.corrupt-<stamp>.json" and the merge starts from nothing.
std::expected<MergeCounts, std::string> merge_content_file(const std::filesystem::path& file,
                                                           const Json& imported);

}  // namespace tovek
