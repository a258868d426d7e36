#pragma once

#include <cstddef>
#include <expected>
#include <filesystem>
#include <functional>
#include <string>

#include "common/json.h"

namespace tovek {

struct ImportSummary {
  std::size_t units_added = 0;
  std::size_t units_updated = 0;
  std::size_t images = 0;
  std::size_t audio = 0;
  std::size_t skipped = 0;
};

Json to_json(const ImportSummary& summary);  // unitsAdded, unitsUpdated, images, audio, skipped

using ImportProgress = std::function<void(std::size_t done, std::size_t total)>;

std::expected<ImportSummary, std::string> import_archive(const std::filesystem::path& data_dir,
                                                         const std::filesystem::path& archive,
                                                         const ImportProgress& progress);

}  // namespace tovek
