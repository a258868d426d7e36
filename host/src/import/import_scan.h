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

// Which entries the scan opens (and closes unread) to find an encrypted or unreadable one.
enum class EntriesOpened {
  // Every one: the archive check reports a damaged entry wherever it lies.
  Every,
  // Only those the import does not copy: folders and unrecognised entries. An import opens the
  // others as it copies them, and one whose file is unchanged (by size and CRC-32) it needs
  // not read at all.
  NotCopied,
};

// Walks the central directory once, opening entries as `opened` says, so that an encrypted or
// unreadable one fails before anything is copied. Recognised entries that declare more than
// kMaxImportEntryBytes are refused here for the same reason.
std::expected<ScanResult, std::string> scan_archive(const ZipReader& zip, EntriesOpened opened);

}  // namespace tovek
