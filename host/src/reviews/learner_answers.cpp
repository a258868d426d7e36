/*
 * Keeps, forgets and lists the learner's own accepted answers in the review log's learner_answers
 * table. Every change first passes checked, which trims the answer and enforces the identifiers,
 * non-emptiness and a length limit. Changes then run in one write transaction through change_log,
 * which creates the data folder and the log when needed. Removal and listing check first that the
 * log exists, so they never create it. A repeated keep is ignored by the insert, and the stored
 * row is read back so the answer reports when it was first kept.
 */
#include "reviews/learner_answers.h"

#include <algorithm>
#include <system_error>

#include "lib/data_dir.h"
#include "library/unit_rules.h"
#include "reviews/review_log.h"
#include "reviews/review_log_file.h"

namespace tovek {
namespace {

namespace fs = std::filesystem;

constexpr char kSaveFailed[] = "내 답을 저장하지 못했습니다: ";
constexpr char kReadFailed[] = "내 답을 읽지 못했습니다: ";

// DO NOTHING on a repeat of the same four texts leaves the first row and its added_at as they are.
constexpr char kInsert[] =
    "INSERT INTO learner_answers (unit, ko, en, answer, added_at) VALUES (?1, ?2, ?3, ?4, ?5) "
    "ON CONFLICT (unit, ko, en, answer) DO NOTHING";
constexpr char kSelectOne[] =
    "SELECT unit, ko, en, answer, added_at FROM learner_answers "
    "WHERE unit = ?1 AND ko = ?2 AND en = ?3 AND answer = ?4";
// id breaks ties between answers kept in the same millisecond, keeping insertion order.
constexpr char kSelectAll[] =
    "SELECT unit, ko, en, answer, added_at FROM learner_answers ORDER BY added_at, id";
constexpr char kDelete[] =
    "DELETE FROM learner_answers WHERE unit = ?1 AND ko = ?2 AND en = ?3 AND answer = ?4";

// Counts bytes that are not UTF-8 continuation bytes (10xxxxxx): "한a" is 4 bytes but 2 code
// points.
std::size_t code_points(std::string_view text) {
  return static_cast<std::size_t>(std::ranges::count_if(
      text, [](char c) { return (static_cast<unsigned char>(c) & 0xC0) != 0x80; }));
}

// The answer as kept, or why it cannot be.
std::expected<LearnerAnswer, std::string> checked(const LearnerAnswer& given) {
  // The identifying texts are not trimmed, only checked for being non-empty.
  if (given.unit.empty() || given.korean.empty() || given.english.empty()) {
    return std::unexpected(std::string("어느 문장의 답인지 알 수 없습니다."));
  }
  LearnerAnswer kept = given;
  // Trimming comes before both checks, so "   " fails as empty and surrounding spaces do not count
  // toward the limit.
  kept.answer = std::string(trim_white_space(given.answer));
  if (kept.answer.empty()) return std::unexpected(std::string("빈 답은 남길 수 없습니다."));
  // 1000 code points pass and 1001 fail; the message quotes the limit.
  if (code_points(kept.answer) > kMaxLearnerAnswerLength) {
    return std::unexpected("답이 너무 깁니다. " + std::to_string(kMaxLearnerAnswerLength) +
                           "자까지 남길 수 있습니다.");
  }
  return kept;
}

// Binds the four parameters that the insert, select and delete share, and returns the statement so
// the insert can chain its fifth.
Statement& bind_answer(Statement& statement, const LearnerAnswer& answer) {
  return statement.bind(1, answer.unit)
      .bind(2, answer.korean)
      .bind(3, answer.english)
      .bind(4, answer.answer);
}

// Column positions follow the SELECT lists of kSelectOne and kSelectAll.
Json entry_of(const Statement& row) {
  return {{"unit", row.text(0)},
          {"korean", row.text(1)},
          {"english", row.text(2)},
          {"answer", row.text(3)},
          {"addedAt", row.integer(4)}};
}

bool log_exists(const fs::path& data_dir) {
  // Errors are ignored, so a path that cannot be checked counts as having no log.
  std::error_code ignored;
  return fs::exists(review_log_path(data_dir), ignored);
}

// Runs `change` in one write transaction on the log, which it creates when missing.
template <typename Change>
std::expected<Json, std::string> change_log(const fs::path& data_dir, Change change) {
  if (auto folder = create_data_subfolder(data_dir); !folder) {
    return std::unexpected(kSaveFailed + folder.error());
  }
  auto db = open_review_log(review_log_path(data_dir), true);
  if (!db) return std::unexpected(db.error());
  try {
    // An exception from change skips commit, so its writes are not committed.
    Transaction transaction(*db);
    Json result = change(*db);
    transaction.commit();
    return result;
  } catch (const SqliteError& error) {
    return std::unexpected(kSaveFailed + std::string(error.what()));
  }
}

}  // namespace

std::expected<Json, std::string> accept_learner_answer(const fs::path& data_dir,
                                                       const LearnerAnswer& answer,
                                                       std::int64_t now_ms) {
  const auto kept = checked(answer);
  if (!kept) return std::unexpected(kept.error());
  return change_log(data_dir, [&](Database& db) {
    Statement insert(db, kInsert);
    bind_answer(insert, *kept).bind(5, now_ms).run();
    // Reading the row back after an insert that did nothing still finds the existing one, so
    // addedAt is the first time the answer was kept, not now_ms.
    Statement stored(db, kSelectOne);
    bind_answer(stored, *kept).step();
    return entry_of(stored);
  });
}

std::expected<Json, std::string> remove_learner_answer(const fs::path& data_dir,
                                                       const LearnerAnswer& answer) {
  // Removal checks and trims too, so "  yes " finds the answer kept as "yes".
  const auto kept = checked(answer);
  if (!kept) return std::unexpected(kept.error());
  // With no log, nothing was ever kept; answering here avoids creating the log just to delete from
  // it.
  if (!log_exists(data_dir)) return Json{{"removed", false}};
  return change_log(data_dir, [&](Database& db) {
    Statement remove(db, kDelete);
    bind_answer(remove, *kept).run();
    // sqlite3_changes counts the rows the last statement deleted; 0 means the answer was not kept.
    return Json{{"removed", sqlite3_changes(db.get()) > 0}};
  });
}

std::expected<Json, std::string> learner_answers(const fs::path& data_dir) {
  if (!log_exists(data_dir)) return Json::array();
  // Opened with creation turned off, since a read should not create the log.
  auto db = open_review_log(review_log_path(data_dir), false);
  if (!db) return std::unexpected(db.error());
  try {
    Json entries = Json::array();
    Statement all(*db, kSelectAll);
    while (all.step()) entries.push_back(entry_of(all));
    return entries;
  } catch (const SqliteError& error) {
    return std::unexpected(kReadFailed + std::string(error.what()));
  }
}

}  // namespace tovek
