#include "reviews/review_log.h"

#include <array>
#include <charconv>
#include <iterator>
#include <system_error>

#include "common/local_time.h"
#include "lib/data_dir.h"
#include "library/json_string.h"
#include "reviews/learner_day.h"
#include "reviews/missed_ranking.h"
#include "reviews/review_log_file.h"

namespace tovek {
namespace {

namespace fs = std::filesystem;

constexpr char kSaveFailed[] = "복습 기록을 저장하지 못했습니다: ";
constexpr char kBackupFailed[] = "복습 기록의 백업에 실패해 초기화를 중단했습니다: ";

constexpr char kInsertAttempt[] =
    "INSERT INTO attempts (answered_at, kind, unit, no, ko, en, tries, hint, revealed, typed, "
    "rating) VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9, ?10, ?11)";

// The sentence keeps its row (and counts) by unit + Korean + English; the number and recording
// follow the latest run, the schedule the latest answer.
constexpr char kUpsertSentence[] =
    "INSERT INTO sentences (unit, ko, en, no, audio, card, due, state, attempts, misses, "
    "last_rating, last_at) VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, 1, ?9, ?10, ?11) "
    "ON CONFLICT (unit, ko, en) DO UPDATE SET no = excluded.no, audio = excluded.audio, "
    "card = excluded.card, due = excluded.due, state = excluded.state, "
    "attempts = attempts + 1, misses = misses + excluded.misses, "
    "last_rating = excluded.last_rating, last_at = excluded.last_at";

// Every answer about sentences carries the same members, read as columns in this order and
// written as one JSON object per row. The card is stored as JSON text (checked by the table when
// it is written) and is spliced in as it is: parsing it again, or having SQLite build each
// object, took most of the time of a long review queue.
std::string select_sentences(const char* rest) {
  return std::string(
             "SELECT unit, no, ko, en, audio, due, state, attempts, misses, last_rating, "
             "last_at, card FROM sentences ") +
         rest;
}

enum class Value { Text, Integer, Json };
struct Member {
  const char* opening;  // the punctuation before the value and the member's name
  Value value;
};
constexpr std::array<Member, 12> kSentenceMembers = {{
    {"{\"unit\":", Value::Text},
    {",\"no\":", Value::Integer},
    {",\"ko\":", Value::Text},
    {",\"en\":", Value::Text},
    {",\"audio\":", Value::Text},
    {",\"due\":", Value::Integer},
    {",\"state\":", Value::Integer},
    {",\"attempts\":", Value::Integer},
    {",\"misses\":", Value::Integer},
    {",\"lastRating\":", Value::Integer},
    {",\"lastAt\":", Value::Integer},
    {",\"card\":", Value::Json},
}};

void append_integer(std::string& text, std::int64_t number) {
  char digits[24];
  const auto end = std::to_chars(std::begin(digits), std::end(digits), number).ptr;
  text.append(digits, end);
}

// Appends the sentence of a row of select_sentences as a JSON object.
void append_sentence(const Statement& row, std::string& text) {
  for (int column = 0; column < static_cast<int>(kSentenceMembers.size()); ++column) {
    const Member& member = kSentenceMembers[column];
    text += member.opening;
    switch (member.value) {
      case Value::Text:
        // Stored from parsed JSON, as SQLite gives it back.
        append_valid_json_string(text, row.view(column));
        break;
      case Value::Integer:
        append_integer(text, row.integer(column));
        break;
      case Value::Json:
        text += row.view(column);
        break;
    }
  }
  text += '}';
}

// Appends the sentences of `query` (rows of select_sentences) to `text` as a JSON array.
// Answers are built in one string: a queue of thousands of sentences is megabytes, and every
// copy counts.
void append_sentences(Statement& query, std::string& text) {
  text += '[';
  const auto start = text.size();
  while (query.step()) {
    if (text.size() > start) text += ',';
    append_sentence(query, text);
  }
  text += ']';
}

std::string json_sentences(Statement& query) {
  std::string text;
  append_sentences(query, text);
  return text;
}

// A rating of Hard or Again means the sentence was not produced cleanly.
constexpr int kMissedBelow = 3;

bool log_exists(const fs::path& data_dir) {
  std::error_code ignored;
  return fs::exists(review_log_path(data_dir), ignored);
}

// The rows of `query`, one JSON object each, as a JSON array.
std::string json_rows(Statement& query) {
  std::string rows = "[";
  while (query.step()) {
    if (rows.size() > 1) rows += ',';
    rows += query.view(0);
  }
  return rows + ']';
}

void store_attempt(Statement& insert, Statement& upsert, const std::string& kind,
                   const ReviewAttempt& attempt) {
  const std::string card = attempt.card.dump();
  insert.bind(1, attempt.answered_at)
      .bind(2, kind)
      .bind(3, attempt.unit)
      .bind(4, std::int64_t{attempt.no})
      .bind(5, attempt.ko)
      .bind(6, attempt.en)
      .bind(7, std::int64_t{attempt.tries})
      .bind(8, std::int64_t{attempt.hint})
      .bind(9, std::int64_t{attempt.revealed})
      .bind(10, Json(attempt.typed).dump())
      .bind(11, std::int64_t{attempt.rating})
      .run();
  upsert.bind(1, attempt.unit)
      .bind(2, attempt.ko)
      .bind(3, attempt.en)
      .bind(4, std::int64_t{attempt.no})
      .bind(5, attempt.audio)
      .bind(6, card)
      .bind(7, attempt.due)
      .bind(8, std::int64_t{attempt.state})
      .bind(9, std::int64_t{attempt.rating < kMissedBelow})
      .bind(10, std::int64_t{attempt.rating})
      .bind(11, attempt.answered_at)
      .run();
}

// Runs `read` on the log; `empty` when there is no log yet, which is never created by a read.
template <typename Read>
std::expected<std::string, std::string> read_log(const fs::path& data_dir, std::string empty,
                                                 Read read) {
  return read_review_log(review_log_path(data_dir), std::move(empty), read);
}

// What follows the sentences in the queue answer.
std::string queue_answer_end(const LearnerDay& today, const std::string& next_due,
                             std::int64_t reviewed_today, const std::string& upcoming) {
  return R"(,"endOfToday":)" + std::to_string(today.end_ms) + R"(,"nextDue":)" + next_due +
         R"(,"reviewedToday":)" + std::to_string(reviewed_today) + R"(,"upcoming":)" + upcoming +
         "}";
}

// Sentences reviewed in today's reviews so far, which the daily limit counts.
std::int64_t reviewed_since(Database& db, std::int64_t start) {
  Statement reviewed(db,
                     "SELECT count(*) FROM (SELECT DISTINCT unit, ko, en FROM attempts "
                     "WHERE answered_at >= ?1 AND kind = 'review')");
  reviewed.bind(1, start).step();
  return reviewed.integer(0);
}

std::string queue_answer(Database& db, const LearnerDay& today) {
  std::string answer = R"({"sentences":)";
  Statement due(db, select_sentences("WHERE due <= ?1 ORDER BY due, id"));
  due.bind(1, today.end_ms);
  append_sentences(due, answer);
  Statement next(db, "SELECT min(due) FROM sentences WHERE due > ?1");
  next.bind(1, today.end_ms).step();
  const std::string next_due = next.is_null(0) ? "null" : std::to_string(next.integer(0));
  Statement upcoming(db,
                     "SELECT json_object('unit', unit, 'ko', ko, 'en', en, 'due', due) "
                     "FROM sentences WHERE due > ?1 ORDER BY due, id LIMIT ?2");
  upcoming.bind(1, today.end_ms).bind(2, std::int64_t{kUpcomingLimit});
  answer +=
      queue_answer_end(today, next_due, reviewed_since(db, today.start_ms), json_rows(upcoming));
  return answer;
}

bool holds_anything(Database& db) {
  Statement any(db, "SELECT EXISTS (SELECT 1 FROM attempts) OR EXISTS (SELECT 1 FROM sentences)");
  any.step();
  return any.integer(0) != 0;
}

fs::path backup_path(const fs::path& data_dir) {
  return data_dir / "data" / ("reviews.backup-" + file_stamp() + ".sqlite3");
}

}  // namespace

fs::path review_log_path(const fs::path& data_dir) {
  return data_dir / "data" / "reviews.sqlite3";
}

std::expected<std::size_t, std::string> record_reviews(const fs::path& data_dir,
                                                       const ReviewRun& run) {
  if (run.attempts.empty()) return 0;
  if (auto folder = create_data_subfolder(data_dir); !folder) {
    return std::unexpected(kSaveFailed + folder.error());
  }
  auto log = SharedReviewLog::open(review_log_path(data_dir), true);
  if (!log) return std::unexpected(log.error());
  try {
    Database& db = log->db();
    Transaction transaction(db);
    Statement insert(db, kInsertAttempt);
    Statement upsert(db, kUpsertSentence);
    for (const auto& attempt : run.attempts) store_attempt(insert, upsert, run.kind, attempt);
    transaction.commit();
  } catch (const SqliteError& error) {
    return std::unexpected(kSaveFailed + std::string(error.what()));
  }
  return run.attempts.size();
}

std::expected<std::string, std::string> review_queue_text(const fs::path& data_dir,
                                                          const LearnerDay& today) {
  return read_log(data_dir, R"({"sentences":[])" + queue_answer_end(today, "null", 0, "[]"),
                  [&](Database& db) { return queue_answer(db, today); });
}

std::expected<std::string, std::string> sentence_memory_text(const fs::path& data_dir,
                                                             const std::string& unit) {
  return read_log(data_dir, "[]", [&](Database& db) {
    Statement of_unit(db, select_sentences("WHERE unit = ?1 ORDER BY no, id"));
    of_unit.bind(1, unit);
    return json_sentences(of_unit);
  });
}

std::expected<std::string, std::string> missed_sentences_text(const fs::path& data_dir,
                                                              std::int64_t now) {
  return read_log(data_dir, "[]", [&](Database& db) {
    Statement row(db, select_sentences("WHERE id = ?1"));
    std::string text = "[";
    for (const auto& missed : heaviest_missed(db, now, kMissedCandidates, kMissFadeDays)) {
      row.bind(1, missed.id);
      if (row.step()) {
        if (text.size() > 1) text += ',';
        append_sentence(row, text);
      }
      row.reset();
    }
    return text + "]";
  });
}

std::expected<std::optional<fs::path>, std::string> back_up_and_clear_review_log(
    const fs::path& data_dir) {
  if (!log_exists(data_dir)) return std::nullopt;
  auto log = SharedReviewLog::open(review_log_path(data_dir), false);
  if (!log) return std::unexpected(log.error());
  try {
    Database& db = log->db();
    Transaction transaction(db);
    std::optional<fs::path> backup;
    if (holds_anything(db)) {
      backup = backup_path(data_dir);
      if (auto copied = copy_review_log(review_log_path(data_dir), *backup); !copied) {
        return std::unexpected(kBackupFailed + copied.error());
      }
    }
    // The fitted parameters go too: they describe the memory of the log being emptied.
    db.exec(
        "DELETE FROM attempts; DELETE FROM sentence_misses; DELETE FROM sentences; "
        "DELETE FROM fitted_parameters;");
    transaction.commit();
    return backup;
  } catch (const SqliteError& error) {
    return std::unexpected(kSaveFailed + std::string(error.what()));
  }
}

}  // namespace tovek
