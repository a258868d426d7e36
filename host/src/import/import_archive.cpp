#include "import/import_archive.h"

#include <algorithm>
#include <exception>
#include <mutex>

#include "common/data_folder_lock.h"
#include "common/json_read.h"
#include "common/path_text.h"
#include "import/copy_phase.h"
#include "import/import_scan.h"
#include "import/merge_content.h"
#include "import/stage_media.h"
#include "import/zip_reader.h"

namespace tovek {
namespace {

constexpr char kNotLearningData[] =
    "학습 데이터 형식의 ZIP 파일이 아닙니다.\n(data/toc.json, data/units.json 이 필요합니다)";

// One lock for the whole process: an installation and a user import must never interleave their
// writes. `broken` is set when an import ended by an unexpected exception; what it left half
// done is unknown, so later imports refuse to run rather than build on it.
struct ImportLock {
  std::mutex mutex;
  bool broken = false;
};

ImportLock& import_lock() {
  static ImportLock lock;
  return lock;
}

// The page may be gone or busy; progress is a courtesy and never stops the import.
void report(const ImportProgress& progress, std::size_t done, std::size_t total) {
  if (!progress) return;
  try {
    progress(done, total);
  } catch (...) {
  }
}

// A big archive would otherwise flood the page with one event per entry; every step-th item is
// plenty for a progress bar, and the first and the final event are always sent.
constexpr std::size_t kMaxProgressEvents = 200;

bool reports_progress_at(std::size_t done, std::size_t total) {
  const std::size_t step =
      std::max<std::size_t>(1, (total + kMaxProgressEvents - 1) / kMaxProgressEvents);
  return done % step == 0;
}

// The parser's own reasons quote the archive's text, so only nesting is explained.
std::expected<Json, std::string> parse_content(std::string_view bytes) {
  std::string text = valid_utf8(bytes);
  constexpr std::string_view kBom = "\xEF\xBB\xBF";
  std::string_view rest = text;
  while (rest.starts_with(kBom)) rest.remove_prefix(kBom.size());
  auto value = parse_json(rest);
  if (!value && value.error() == json_too_deep_reason()) {
    return std::unexpected(" " + value.error() + ".");
  }
  if (!value || !value->is_object()) return std::unexpected(std::string());
  return std::move(*value);
}

// Sentences first, then the table of contents: the commit renames in the order staged, so a
// unit never appears in the list before its sentences are on disk.
std::expected<void, std::string> stage_contents(const std::filesystem::path& data_dir,
                                                CopyPhase& copied, ImportSummary& summary) {
  if (copied.units()) {
    auto merged = stage_content_merge(data_dir / "data" / "units.json", std::move(*copied.units()),
                                      copied.staged());
    if (!merged) return std::unexpected(merged.error());
  }
  if (copied.toc()) {
    auto merged = stage_content_merge(data_dir / "data" / "toc.json", std::move(*copied.toc()),
                                      copied.staged());
    if (!merged) return std::unexpected(merged.error());
    summary.units_added = merged->added;
    summary.units_updated = merged->updated;
  }
  return {};
}

// All or nothing: pictures, recordings and content files are staged beside their targets and
// put in place together only once the whole archive has been read and merged. A failure before
// that leaves every file as it was; the staged ones go with `copied`.
std::expected<ImportSummary, std::string> run_import(const std::filesystem::path& data_dir,
                                                     const ZipReader& zip,
                                                     const ImportProgress& progress) {
  auto scan = scan_archive(zip, EntriesOpened::NotCopied);
  if (!scan) return std::unexpected(scan.error());
  if (auto brings = require_content_file(scan->items); !brings) {
    return std::unexpected(brings.error());
  }

  ImportSummary summary;
  summary.skipped = scan->skipped;
  const auto total = scan->items.size();
  CopyPhase copied(zip, data_dir, scan->items);
  auto counts = copied.run([total](std::size_t done) { return reports_progress_at(done, total); },
                           [&](std::size_t done) { report(progress, done, total); });
  if (!counts) return std::unexpected(counts.error());
  summary.images = counts->images;
  summary.audio = counts->audio;
  if (auto staged = stage_contents(data_dir, copied, summary); !staged) {
    return std::unexpected(staged.error());
  }
  if (auto committed = copied.commit(); !committed) return std::unexpected(committed.error());
  report(progress, scan->items.size(), scan->items.size());
  return summary;
}

}  // namespace

Json to_json(const ImportSummary& s) {
  return Json{{"unitsAdded", s.units_added},
              {"unitsUpdated", s.units_updated},
              {"images", s.images},
              {"audio", s.audio},
              {"skipped", s.skipped}};
}

std::expected<ImportSummary, std::string> import_archive(const std::filesystem::path& data_dir,
                                                         const std::filesystem::path& archive,
                                                         const ImportProgress& progress) {
  // Opened and checked before any lock: an archive that cannot be read never keeps another
  // writer waiting.
  auto zip = open_import_archive(archive);
  if (!zip) return std::unexpected(zip.error());
  auto folder_lock = DataFolderLock::acquire(data_dir);
  if (!folder_lock) return std::unexpected(folder_lock.error());
  auto& lock = import_lock();
  std::scoped_lock held(lock.mutex);
  if (lock.broken) return std::unexpected("가져오기 작업 상태가 올바르지 않습니다.");
  try {
    return run_import(data_dir, *zip, progress);
  } catch (const std::exception& e) {
    lock.broken = true;
    return std::unexpected(std::string("가져오기 중 예기치 않은 오류가 발생했습니다: ") + e.what());
  }
}

std::expected<ZipReader, std::string> open_import_archive(const std::filesystem::path& archive) {
  auto zip = ZipReader::open(archive);
  if (zip) return std::move(*zip);
  return std::unexpected(archive_open_failure(zip.error()));
}

std::string archive_open_failure(const ZipOpenError& error) {
  if (error.kind == ZipOpenError::Kind::File) return "파일을 열 수 없습니다: " + error.reason;
  return "유효한 ZIP 파일이 아닙니다.";
}

std::expected<void, std::string> require_content_file(const std::vector<ImportItem>& items) {
  const bool brings = std::ranges::any_of(items, [](const ImportItem& item) {
    return item.what.kind == ItemKind::Toc || item.what.kind == ItemKind::Units;
  });
  if (brings) return {};
  return std::unexpected(kNotLearningData);
}

std::expected<std::string, std::string> read_import_item(const ZipReader& zip,
                                                         const ImportItem& item) {
  auto bytes = zip.read_entry(item.index);
  if (bytes) return std::move(*bytes);
  return std::unexpected(read_failure(item, bytes.error()));
}

std::expected<Json, std::string> parse_import_content(const ImportItem& item,
                                                      std::string_view bytes) {
  auto object = parse_content(bytes);
  if (!object)
    return std::unexpected(item.name + " 의 JSON 형식이 올바르지 않습니다." + object.error());
  return std::move(*object);
}

}  // namespace tovek
