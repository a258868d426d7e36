#include "import/prepare_data.h"

#include <sys/stat.h>

#include <array>
#include <string_view>

#include "common/data_folder_lock.h"
#include "common/file_bytes.h"
#include "common/path_text.h"
#include "common/stale_temp_files.h"
#include "common/write_atomic.h"
#include "library/unit_rules.h"

namespace tovek {
namespace {

std::filesystem::path marker_path(const std::filesystem::path& data_dir) {
  return data_dir / "data" / ".bundle";
}

// A marker edited by hand may have gained a line break; only the stamp itself counts.
bool marker_matches(const std::filesystem::path& data_dir, std::string_view stamp) {
  const auto text = read_file_bytes(marker_path(data_dir));
  return text && is_valid_utf8(*text) && trim_white_space(*text) == stamp;
}

bool already_installed(const std::filesystem::path& data_dir, std::string_view stamp) {
  return metadata_readable(data_dir / "data" / "toc.json") && marker_matches(data_dir, stamp);
}

// A writer killed mid-write leaves its hidden temporary file; each start clears them away. When
// another writer is at work the lock is not waited for: the next start tidies instead.
void remove_leftovers(const std::filesystem::path& data_dir) {
  std::error_code ec;
  if (!std::filesystem::is_directory(data_dir, ec)) return;
  const auto folder_lock = DataFolderLock::acquire(data_dir, std::chrono::milliseconds(0));
  if (!folder_lock) return;
  (void)remove_stale_temp_files(data_dir, std::filesystem::file_time_type::clock::now());
}

}  // namespace

std::optional<std::filesystem::path> find_shipped_archive(const std::filesystem::path& program) {
  const auto folder = program.parent_path();
  const std::array candidates{folder / "TovekData.zip",
                              folder / ".." / "Resources" / "TovekData.zip"};
  for (const auto& candidate : candidates) {
    std::error_code ec;
    if (std::filesystem::is_regular_file(candidate, ec)) return candidate;
  }
  return std::nullopt;
}

std::string install_stamp(const std::filesystem::path& archive) {
  struct stat info {};
  if (::stat(archive.c_str(), &info) != 0) return "0-0";
  const long long seconds = info.st_mtim.tv_sec < 0 ? 0 : info.st_mtim.tv_sec;
  return std::to_string(info.st_size) + "-" + std::to_string(seconds);
}

std::expected<Json, std::string> prepare_data(const std::filesystem::path& data_dir,
                                              const std::filesystem::path& program,
                                              const ImportProgress& progress) {
  remove_leftovers(data_dir);
  if (!program.has_parent_path()) return Json(nullptr);
  const auto archive = find_shipped_archive(program);
  if (!archive) return Json(nullptr);
  const auto stamp = install_stamp(*archive);
  if (already_installed(data_dir, stamp)) return Json(nullptr);
  // Decided again under the lock: another process may have installed it meanwhile.
  const auto folder_lock = DataFolderLock::acquire(data_dir);
  if (!folder_lock) return std::unexpected(folder_lock.error());
  if (already_installed(data_dir, stamp)) return Json(nullptr);

  auto summary = import_archive(data_dir, *archive, progress);
  if (!summary) return std::unexpected(summary.error());
  // Without the marker the next start merely installs the same archive again, which is harmless.
  (void)write_atomic(marker_path(data_dir), stamp);
  return to_json(*summary);
}

std::expected<Json, std::string> prepare_data(const std::filesystem::path& data_dir,
                                              const ImportProgress& progress) {
  std::error_code ec;
  const auto program = std::filesystem::read_symlink("/proc/self/exe", ec);
  if (ec) return Json(nullptr);
  return prepare_data(data_dir, program, progress);
}

}  // namespace tovek
