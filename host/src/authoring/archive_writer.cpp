/*
 * Writes a list of entries as a ZIP archive through libzip. Each entry is added from memory or
 * from a file and given its compression and one fixed time. The archive is written out only at
 * close, and any failure becomes one Korean message naming the target.
 */
#include "authoring/archive_writer.h"

#include <zip.h>

#include <memory>

#include "common/path_text.h"

namespace tovek {
namespace {

// 2026-10-22 00:00 UTC, the shipped archive's entry date: archives differ only where content does.
constexpr time_t kEntryTime = 1792627200;

struct ZipDiscard {
  void operator()(zip_t* archive) const { zip_discard(archive); }
};
using Zip = std::unique_ptr<zip_t, ZipDiscard>;

zip_source_t* entry_source(zip_t* archive, const ArchiveEntry& entry) {
  if (const auto* bytes = std::get_if<std::string>(&entry.content)) {
    // The last argument 0 leaves the bytes unowned and uncopied, so they must stay alive until
    // zip_close, which write_archive reaches while `entries` is still borrowed.
    return zip_source_buffer(archive, bytes->data(), bytes->size(), 0);
  }
  return zip_source_file(archive, std::get<std::filesystem::path>(entry.content).c_str(), 0, -1);
}

bool add_entry(zip_t* archive, const ArchiveEntry& entry) {
  zip_source_t* source = entry_source(archive, entry);
  if (source == nullptr) return false;
  zip_int64_t index = zip_file_add(archive, entry.name.c_str(), source, ZIP_FL_ENC_UTF_8);
  if (index < 0) {
    // A source that zip_file_add refused still belongs to the caller, so it is freed here.
    zip_source_free(source);
    return false;
  }
  const auto at = static_cast<zip_uint64_t>(index);
  return zip_set_file_compression(archive, at, entry.deflate ? ZIP_CM_DEFLATE : ZIP_CM_STORE,
                                  entry.deflate ? 9 : 0) == 0 &&
         zip_file_set_mtime(archive, at, kEntryTime, 0) == 0;
}

}  // namespace

std::expected<void, std::string> write_archive(const std::filesystem::path& target,
                                               const std::vector<ArchiveEntry>& entries) {
  const std::string failed = "압축 파일을 만들지 못했습니다: " + path_text(target);
  int error = 0;
  // libzip writes the archive beside the target under a temporary name and renames it at close.
  Zip archive(zip_open(target.c_str(), ZIP_CREATE | ZIP_TRUNCATE, &error));
  if (!archive) return std::unexpected(failed);
  for (const auto& entry : entries) {
    if (!add_entry(archive.get(), entry)) return std::unexpected(failed);
  }
  if (zip_close(archive.get()) != 0) return std::unexpected(failed);
  // After a successful close the handle is already freed, so it is released rather than discarded;
  // on every earlier return the deleter discards the unfinished archive.
  archive.release();
  return {};
}

}  // namespace tovek
