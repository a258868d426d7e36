#pragma once

#include <cstddef>
#include <expected>
#include <filesystem>
#include <string>

#include "common/json.h"
#include "common/staged_files.h"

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
// `imported` added or put in place of the same unit. Taken by value: a caller done with either
// object moves it in, and a course's thousands of sentences are not copied.
MergedContent merge_content(Json base, Json imported);

// Merges an archive's toc or units object into the data folder's file unit by unit: every
// member name becomes its unit key, units the archive does not name keep content and place, a
// named unit takes the archive's value whole in place, new units are appended in archive order.
// The merged file is staged to replace `file` (even when nothing changed). A file that exists
// but is no readable object is first staged to be copied aside as "<stem>.corrupt-<stamp>.json"
// and the merge starts from nothing. Nothing is written until `staged` is committed.
std::expected<MergeCounts, std::string> stage_content_merge(const std::filesystem::path& file,
                                                            Json imported, StagedFiles& staged);

}  // namespace tovek
