#pragma once

#include <cstddef>
#include <expected>
#include <filesystem>
#include <optional>
#include <string>

#include "common/json.h"

namespace tovek {

// One content file of the data folder before and after the import would merge the archive's
// object into it, both keyed by unit keys. Nothing is written.
struct ContentPreview {
  Json before = Json::object();
  Json after = Json::object();
  std::size_t added = 0;
  std::size_t updated = 0;
  // Why the folder's file would be copied aside and the merge start from nothing; empty when
  // it would not.
  std::string set_aside_reason;
};

// Follows the merge of `imported` (none when the archive brings no such file) into `file`.
// Fails with the import's message when the import would fail on the folder's file.
std::expected<ContentPreview, std::string> preview_content(const std::filesystem::path& file,
                                                           const std::optional<Json>& imported);

}  // namespace tovek
