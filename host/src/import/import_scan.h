#pragma once

#include <cstddef>
#include <expected>
#include <string>
#include <vector>

#include "import/import_item.h"
#include "import/zip_reader.h"

namespace tovek {

struct ScanResult {
  std::vector<ImportItem> items;  // in central-directory order
  std::size_t skipped = 0;        // entries that are neither folders nor recognised
};

// Walks the central directory once, opening every entry so an encrypted or unreadable one fails
// the import before anything is written, wherever it lies. Recognised entries that declare more
// than kMaxImportEntryBytes are refused here for the same reason.
std::expected<ScanResult, std::string> scan_archive(const ZipReader& zip);

}  // namespace tovek
