/*
 * Walks every central-directory entry once, in order, and classifies each by its name. Entries are
 * opened as EntriesOpened asks, and the declared size and CRC of recognised ones are taken. Folder
 * entries are neither kept nor counted, and unrecognised ones only raise the skipped count. The
 * first failure ends the scan with a message and no result.
 */
#include "import/import_scan.h"

#include <optional>

#include "common/path_text.h"
#include "import/import_archive.h"

namespace tovek {
namespace {

std::string damaged(const std::string& reason) {
  return "ZIP 파일이 손상되었습니다: " + reason;
}

// Notes the entry's declared size and CRC-32 in the item, refusing a size past the bound.
std::expected<void, std::string> take_declared(const ZipReader& zip, ImportItem& item) {
  const auto size = zip.declared_size(item.index);
  if (!size) return std::unexpected(damaged(size.error()));
  // The size is checked before it is stored. The limit is reported in whole MiB by shifting out
  // twenty bits.
  if (*size > kMaxImportEntryBytes) {
    return std::unexpected(item.name + " 파일이 너무 큽니다: 압축을 풀면 " + std::to_string(*size) +
                           "바이트이며, 파일 하나는 " + std::to_string(kMaxImportEntryBytes >> 20) +
                           "MiB까지만 가져올 수 있습니다.");
  }
  item.size = *size;
  item.crc = zip.declared_crc(item.index);
  return {};
}

}  // namespace

std::expected<ScanResult, std::string> scan_archive(const ZipReader& zip, EntriesOpened opened) {
  ScanResult scan;
  const auto count = zip.entry_count();
  for (std::uint64_t index = 0; index < count; ++index) {
    const auto raw = zip.raw_name(index);
    // A folder entry is never classified, so its name is not decoded.
    const bool folder = is_folder_entry(raw);
    std::optional<ImportItem> item;
    if (!folder) {
      auto name = valid_utf8(raw);
      if (auto what = classify_entry(name)) {
        item = ImportItem{std::move(name), index, std::move(*what)};
      }
    }
    // This runs before the folder and skip branches, so folders and unrecognised entries are
    // opened in both modes. Recognised ones are opened only under Every.
    if (opened == EntriesOpened::Every || !item) {
      if (auto entry = zip.check_entry(index); !entry) {
        return std::unexpected(damaged(entry.error()));
      }
    }
    if (folder) continue;
    if (!item) {
      ++scan.skipped;
      continue;
    }
    // Only recognised entries reach the size bound, so an oversized unrecognised entry is skipped
    // rather than refused.
    if (auto fits = take_declared(zip, *item); !fits) return std::unexpected(fits.error());
    scan.items.push_back(std::move(*item));
  }
  return scan;
}

}  // namespace tovek
