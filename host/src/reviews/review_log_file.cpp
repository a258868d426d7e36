#include "reviews/review_log_file.h"

#include <cerrno>
#include <cstring>

#include "common/flush.h"
#include "common/temp_file.h"
#include "reviews/review_schema.h"

namespace tovek {
namespace {

// Long enough to outwait another process's commit (one run's attempts) or a reset's backup.
constexpr int kBusyTimeoutMs = 5000;

std::string newer_layout(int version) {
  return "더 새로운 버전의 프로그램이 만든 기록입니다 (형식 " + std::to_string(version) +
         "). 프로그램을 업데이트해 주세요.";
}

}  // namespace

std::expected<Database, std::string> open_review_log(const std::filesystem::path& file,
                                                     bool create) {
  try {
    Database db(file, SQLITE_OPEN_READWRITE | (create ? SQLITE_OPEN_CREATE : 0));
    sqlite3_busy_timeout(db.get(), kBusyTimeoutMs);
    // Checked before the journal mode is set, which would already write to the file.
    if (const int version = review_schema_version(db); version > kReviewSchemaVersion) {
      return std::unexpected(kReviewLogOpenFailed + newer_layout(version));
    }
    // WAL: readers never wait for the writer, and a killed writer leaves at most its own
    // uncommitted transaction behind. FULL makes a commit survive a power cut as well.
    db.exec("PRAGMA journal_mode = WAL");
    db.exec("PRAGMA synchronous = FULL");
    migrate_review_log(db);
    return db;
  } catch (const SqliteError& error) {
    return std::unexpected(kReviewLogOpenFailed + std::string(error.what()));
  }
}

std::expected<void, std::string> copy_review_log(const std::filesystem::path& source,
                                                 const std::filesystem::path& target) {
  auto temp = TempFile::create_beside(target);
  if (!temp) return std::unexpected(temp.error());
  try {
    Database original(source, SQLITE_OPEN_READWRITE);
    sqlite3_busy_timeout(original.get(), kBusyTimeoutMs);
    Database copy(temp->path(), SQLITE_OPEN_READWRITE);
    sqlite3_backup* backup = sqlite3_backup_init(copy.get(), "main", original.get(), "main");
    if (backup == nullptr) copy.fail("backup");
    const int stepped = sqlite3_backup_step(backup, -1);
    const int finished = sqlite3_backup_finish(backup);
    if (stepped != SQLITE_DONE || finished != SQLITE_OK) copy.fail("backup");
  } catch (const SqliteError& error) {
    return std::unexpected(error.what());
  }
  if (!flush_file(temp->fd())) return std::unexpected(std::string(std::strerror(errno)));
  if (auto renamed = temp->rename_to(target); !renamed) return renamed;
  flush_folder(target.parent_path());
  return {};
}

}  // namespace tovek
