#pragma once

#include <expected>
#include <filesystem>
#include <string>

#include "reviews/sqlite_db.h"

namespace tovek {

// The prefix of every message about a log that cannot be used at all.
inline constexpr char kReviewLogOpenFailed[] = "복습 기록을 열 수 없습니다: ";

// Opens the log ready for use: WAL, a busy timeout, full sync, the newest layout. A log written
// by a newer program is refused before anything is written to it. `create` makes a missing file.
std::expected<Database, std::string> open_review_log(const std::filesystem::path& file,
                                                     bool create);

// Copies the log at `source` whole to `target` with SQLite's backup API, through a temporary file
// renamed into place once complete. It reads on a connection of its own, so a caller holding the
// write transaction copies exactly the last committed state. The error is SQLite's or the
// operating system's text.
std::expected<void, std::string> copy_review_log(const std::filesystem::path& source,
                                                 const std::filesystem::path& target);

}  // namespace tovek
