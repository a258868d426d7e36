#include "history/history_store.h"

#include <mutex>
#include <optional>

#include "common/data_folder_lock.h"
#include "common/file_bytes.h"
#include "common/json_style.h"
#include "common/local_time.h"
#include "common/path_text.h"
#include "common/write_atomic.h"
#include "library/read_json_object.h"
#include "reviews/review_log.h"

namespace tovek {
namespace {

namespace fs = std::filesystem;

constexpr const char* kRecordsMember = "학습결과";
constexpr const char* kSaveFailed = "학습 기록을 저장하지 못했습니다: ";
constexpr const char* kBackupFailed = "백업에 실패해 초기화를 중단했습니다: ";

// The page never overlaps its history commands, but nothing else guarantees it: this lock keeps
// a read whole against the writers of this process, and the data-folder lock keeps each
// read-modify-write whole against every other writer, tovek-cli included.
std::mutex& history_lock() {
  static std::mutex lock;
  return lock;
}

struct LoadedStatus {
  Json document;
  // Set when status.json was unreadable and could not be copied aside; writing over it then
  // would lose the only copy of the learner's history.
  std::optional<std::string> unsaved_copy_error;
};

fs::path sibling_copy(const fs::path& data_dir, const char* kind) {
  return data_dir / "data" / (std::string("status.") + kind + "-" + file_stamp() + ".json");
}

LoadedStatus load(const fs::path& data_dir) {
  const auto path = status_path(data_dir);
  if (!metadata_readable(path)) return {Json::object(), std::nullopt};
  auto document = read_json_object(path);
  if (document) return {std::move(*document), std::nullopt};
  auto copied = copy_file_atomic(path, sibling_copy(data_dir, "corrupt"));
  if (!copied) return {Json::object(), copied.error()};
  return {Json::object(), std::nullopt};
}

Json records_of(const Json& document) {
  const auto it = document.find(kRecordsMember);
  return it != document.end() && it->is_array() ? *it : Json::array();
}

}  // namespace

fs::path status_path(const fs::path& data_dir) {
  return data_dir / "data" / "status.json";
}

Json load_status(const fs::path& data_dir) {
  return load(data_dir).document;
}

Json history_records(const fs::path& data_dir) {
  return records_of(load_status(data_dir));
}

std::expected<void, std::string> save_status(const fs::path& data_dir, const Json& document) {
  auto written = write_atomic(status_path(data_dir), to_json_text(document));
  if (!written) return std::unexpected(kSaveFailed + written.error());
  return {};
}

// Reading takes no lock; a corrupt status.json is copied aside, which is a write, so that is done
// under the data-folder lock, taken before the history lock as every writer takes them.
Json get_history(const fs::path& data_dir) {
  {
    std::lock_guard guard(history_lock());
    const auto path = status_path(data_dir);
    if (!metadata_readable(path)) return Json::array();
    if (auto document = read_json_object(path)) return records_of(*document);
  }
  const auto folder_lock = DataFolderLock::acquire(data_dir);
  std::lock_guard guard(history_lock());
  if (!folder_lock) return Json::array();  // set aside by the next writer or reader instead
  return records_of(load(data_dir).document);
}

std::expected<Json, std::string> save_result(const fs::path& data_dir, const NewResult& result) {
  const auto folder_lock = DataFolderLock::acquire(data_dir);
  if (!folder_lock) return std::unexpected(kSaveFailed + folder_lock.error());
  std::lock_guard guard(history_lock());
  Json record = study_record(result, local_time_text());
  auto loaded = load(data_dir);
  if (loaded.unsaved_copy_error) return std::unexpected(kSaveFailed + *loaded.unsaved_copy_error);
  Json& document = loaded.document;
  const auto records = document.find(kRecordsMember);
  if (records != document.end() && records->is_array()) {
    records->push_back(record);
  } else {
    // Replacing an existing member keeps its position; a missing one is added last.
    document[kRecordsMember] = Json::array({record});
  }
  if (auto saved = save_status(data_dir, document); !saved) return std::unexpected(saved.error());
  return record;
}

// The answer names one backup: status.json's when one was made, else the review log's, so the
// page can say a backup exists whenever either was kept.
std::expected<Json, std::string> reset_history(const fs::path& data_dir) {
  const auto folder_lock = DataFolderLock::acquire(data_dir);
  if (!folder_lock) return std::unexpected(folder_lock.error());
  std::lock_guard guard(history_lock());
  Json backup_text = nullptr;
  const auto path = status_path(data_dir);
  if (metadata_readable(path)) {
    auto loaded = load(data_dir);
    if (loaded.unsaved_copy_error) {
      return std::unexpected(kBackupFailed + *loaded.unsaved_copy_error);
    }
    if (!records_of(loaded.document).empty()) {
      const auto backup = sibling_copy(data_dir, "backup");
      auto copied = copy_file_atomic(path, backup);
      if (!copied) return std::unexpected(kBackupFailed + copied.error());
      backup_text = path_text(backup);
    }
  }
  // Before status.json is emptied, so a log that cannot be backed up stops the whole reset.
  auto reviews_backup = back_up_and_clear_review_log(data_dir);
  if (!reviews_backup) return std::unexpected(reviews_backup.error());
  if (backup_text.is_null() && *reviews_backup) backup_text = path_text(**reviews_backup);
  if (auto saved = save_status(data_dir, Json::object()); !saved) {
    return std::unexpected(saved.error());
  }
  return backup_text;
}

}  // namespace tovek
