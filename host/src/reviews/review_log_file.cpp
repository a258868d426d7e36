#include "reviews/review_log_file.h"

#include <sys/stat.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <map>
#include <optional>
#include <thread>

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

// Which file a path names: a log replaced or removed and made anew is another file.
struct FileIdentity {
  dev_t device = 0;
  ino_t inode = 0;
  bool operator==(const FileIdentity&) const = default;
};

std::optional<FileIdentity> identity_of(const std::filesystem::path& file) {
  struct stat status {};
  if (::stat(file.c_str(), &status) != 0) return std::nullopt;
  return FileIdentity{status.st_dev, status.st_ino};
}

struct OpenLog {
  Database db;
  FileIdentity identity;
};

// Switching to WAL needs a moment alone with the file: a second process opening the log at the
// same instant gets "database is locked" at once, without the busy handler. Wait for it as a
// busy write would.
void use_write_ahead_log(Database& db) {
  constexpr auto kRetryEvery = std::chrono::milliseconds(20);
  const auto deadline =
      std::chrono::steady_clock::now() + std::chrono::milliseconds(kBusyTimeoutMs);
  while (true) {
    try {
      db.exec("PRAGMA journal_mode = WAL");
      return;
    } catch (const SqliteError&) {
      if (std::chrono::steady_clock::now() >= deadline) throw;
      std::this_thread::sleep_for(kRetryEvery);
    }
  }
}

std::mutex& shared_logs_lock() {
  static std::mutex lock;
  return lock;
}

std::map<std::filesystem::path, OpenLog>& shared_logs() {
  static std::map<std::filesystem::path, OpenLog> logs;
  return logs;
}

}  // namespace

std::expected<SharedReviewLog, std::string> SharedReviewLog::open(const std::filesystem::path& file,
                                                                  bool create) {
  std::unique_lock hold(shared_logs_lock());
  auto& logs = shared_logs();
  const auto known = logs.find(file);
  const auto identity = identity_of(file);
  if (known != logs.end() && identity && known->second.identity == *identity) {
    return SharedReviewLog(std::move(hold), known->second.db);
  }
  if (known != logs.end()) logs.erase(known);
  auto db = open_review_log(file, create);
  if (!db) return std::unexpected(db.error());
  const auto opened = identity_of(file);
  if (!opened) return std::unexpected(kReviewLogOpenFailed + std::string(std::strerror(errno)));
  auto& entry = logs.insert_or_assign(file, OpenLog{std::move(*db), *opened}).first->second;
  return SharedReviewLog(std::move(hold), entry.db);
}

std::expected<std::string, std::string> read_review_log(
    const std::filesystem::path& file, std::string empty,
    const std::function<std::string(Database&)>& read) {
  std::error_code ignored;
  if (!std::filesystem::exists(file, ignored)) return empty;
  auto log = SharedReviewLog::open(file, false);
  if (!log) return std::unexpected(log.error());
  try {
    return read(log->db());
  } catch (const SqliteError& error) {
    return std::unexpected("복습 기록을 읽지 못했습니다: " + std::string(error.what()));
  }
}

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
    use_write_ahead_log(db);
    db.exec("PRAGMA synchronous = FULL");
    // The connection lives as long as the program: pages read through a memory map and kept in
    // a larger cache spare a long review queue its read() calls and repeated reads.
    db.exec("PRAGMA mmap_size = 268435456");
    db.exec("PRAGMA cache_size = -32768");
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
