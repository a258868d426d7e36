#pragma once

#include <cstddef>
#include <cstdint>
#include <expected>
#include <filesystem>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "common/json.h"
#include "import/import_item.h"
#include "import/zip_reader.h"

namespace tovek {

struct ImportSummary {
  std::size_t units_added = 0;
  std::size_t units_updated = 0;
  std::size_t images = 0;
  std::size_t audio = 0;
  std::size_t skipped = 0;
};

Json to_json(const ImportSummary& summary);  // unitsAdded, unitsUpdated, images, audio, skipped

// Called with (0, N) first, then with the count of recognised entries done at evenly spaced
// steps, up to about 200 times in all, rising, and with (N, N) once everything is merged; never
// for a step past the entry that failed, nor after the import has failed. Called on the importing
// thread.
using ImportProgress = std::function<void(std::size_t done, std::size_t total)>;

// A recognised entry that declares more than this is refused before anything is read: content
// files are held in memory whole, and no real picture or recording comes near it.
inline constexpr std::uint64_t kMaxImportEntryBytes = std::uint64_t{256} << 20;

// Adds the learning data of a ZIP archive to the data folder: pictures and recordings under
// canonical names, toc.json and units.json merged unit by unit. Imports never overlap with any
// other writer of the data folder, in this process or another; a second one waits. Everything
// reported as written is durable on return, at a bounded number of flushes whatever the archive
// holds. status.json is never touched. The error is a Korean message for the user.
std::expected<ImportSummary, std::string> import_archive(const std::filesystem::path& data_dir,
                                                         const std::filesystem::path& archive,
                                                         const ImportProgress& progress);

// The steps in which the import reads the archive, each failing with the import's own message,
// so that a check of an archive reads it exactly as the import would.
std::expected<ZipReader, std::string> open_import_archive(const std::filesystem::path& archive);
// The message for an archive that could not be opened (or opened again).
std::string archive_open_failure(const ZipOpenError& error);
// Fails unless the scan found a data/toc.json or a data/units.json.
std::expected<void, std::string> require_content_file(const std::vector<ImportItem>& items);
// The whole entry of a recognised item, decompressed and checked.
std::expected<std::string, std::string> read_import_item(const ZipReader& zip,
                                                         const ImportItem& item);
// The object of a toc.json or units.json entry; the archive's text is not shown in the message.
std::expected<Json, std::string> parse_import_content(const ImportItem& item,
                                                      std::string_view bytes);

}  // namespace tovek
