#pragma once

#include <expected>
#include <filesystem>
#include <functional>
#include <mutex>
#include <string>

#include "reviews/sqlite_db.h"

namespace tovek {

// The prefix of every message about a log that cannot be used at all.
inline constexpr char kReviewLogOpenFailed[] = "복습 기록을 열 수 없습니다: ";

// Opens the log ready for use: WAL, a busy timeout, full sync, the newest layout. A log written
// by a newer program is refused before anything is written to it. `create` makes a missing file.
std::expected<Database, std::string> open_review_log(const std::filesystem::path& file,
                                                     bool create);

// The program's one connection to the log at a path, kept open for the program's life: opening
// a log (journal mode, layout check) cost more than a whole review-queue query. The connection
// is used by one command at a time, which holds it as long as this object lives, so one
// command's transaction never takes in another's statements. A log file replaced or removed
// behind the program's back is noticed (by its identity on disk) and opened afresh.
class SharedReviewLog {
 public:
  static std::expected<SharedReviewLog, std::string> open(const std::filesystem::path& file,
                                                          bool create);
  Database& db() { return *db_; }

 private:
  SharedReviewLog(std::unique_lock<std::mutex> hold, Database& db)
      : hold_(std::move(hold)), db_(&db) {}
  std::unique_lock<std::mutex> hold_;
  Database* db_;
};

// Runs `read` on the shared connection of the log at `file`, answering `empty` when there is no
// log yet (a read never creates one). SQLite's failures come back under the Korean read message.
std::expected<std::string, std::string> read_review_log(
    const std::filesystem::path& file, std::string empty,
    const std::function<std::string(Database&)>& read);

// Copies the log at `source` whole to `target` with SQLite's backup API, through a temporary file
// renamed into place once complete. It reads on a connection of its own, so a caller holding the
// write transaction copies exactly the last committed state. The error is SQLite's or the
// operating system's text.
std::expected<void, std::string> copy_review_log(const std::filesystem::path& source,
                                                 const std::filesystem::path& target);

}  // namespace tovek
