#include "reviews/review_schema.h"

#include <array>

namespace tovek {
namespace {

// Step N takes a log from version N to N + 1. Steps are only ever appended: a file in the
// learner's folder may be at any earlier version.
constexpr std::array<const char*, kReviewSchemaVersion> kSteps = {
    // One row per graded attempt, kept as history; `typed` is a JSON array of the answers.
    "CREATE TABLE attempts ("
    "  id INTEGER PRIMARY KEY,"
    "  answered_at INTEGER NOT NULL,"
    "  kind TEXT NOT NULL,"
    "  unit TEXT NOT NULL,"
    "  no INTEGER NOT NULL,"
    "  ko TEXT NOT NULL,"
    "  en TEXT NOT NULL,"
    "  tries INTEGER NOT NULL,"
    "  hint INTEGER NOT NULL,"
    "  revealed INTEGER NOT NULL,"
    "  typed TEXT NOT NULL CHECK (json_valid(typed)),"
    "  rating INTEGER NOT NULL);"
    // One row per sentence, found by unit + Korean + English: reordering a unit keeps the row
    // (and updates `no`), editing a sentence makes a new one.
    "CREATE TABLE sentences ("
    "  id INTEGER PRIMARY KEY,"
    "  unit TEXT NOT NULL,"
    "  ko TEXT NOT NULL,"
    "  en TEXT NOT NULL,"
    "  no INTEGER NOT NULL,"
    "  audio TEXT NOT NULL,"
    "  card TEXT NOT NULL CHECK (json_valid(card)),"
    "  due INTEGER NOT NULL,"
    "  state INTEGER NOT NULL,"
    "  attempts INTEGER NOT NULL,"
    "  misses INTEGER NOT NULL,"
    "  last_rating INTEGER NOT NULL,"
    "  last_at INTEGER NOT NULL,"
    "  UNIQUE (unit, ko, en));"
    "CREATE INDEX sentences_by_due ON sentences (due);"
    "CREATE INDEX sentences_by_misses ON sentences (misses DESC, last_at DESC) WHERE misses > 0;",
};

// Additions that leave the layout version as it is: tables and indexes an older copy of the
// program neither reads nor needs, so it still opens (and writes to) a log that has them, where
// a higher version would make it refuse the log. Each is created only when missing.
constexpr const char* kAdditions =
    // The learner's own FSRS parameters, one row per fit; the latest is the one in use.
    // `weights` is the JSON array of the parameters; the log-losses are those of the fit's own
    // ratings under these parameters and under the defaults.
    "CREATE TABLE IF NOT EXISTS fitted_parameters ("
    "  id INTEGER PRIMARY KEY,"
    "  fitted_at INTEGER NOT NULL,"
    "  weights TEXT NOT NULL CHECK (json_valid(weights)),"
    "  ratings INTEGER NOT NULL,"
    "  log_loss REAL NOT NULL,"
    "  default_log_loss REAL NOT NULL);"
    // Answers the learner counted as right, by sentence (unit + Korean + English, as above).
    "CREATE TABLE IF NOT EXISTS learner_answers ("
    "  id INTEGER PRIMARY KEY,"
    "  unit TEXT NOT NULL,"
    "  ko TEXT NOT NULL,"
    "  en TEXT NOT NULL,"
    "  answer TEXT NOT NULL,"
    "  added_at INTEGER NOT NULL,"
    "  UNIQUE (unit, ko, en, answer));"
    // Today's reviews (the daily limit) are found by time; the misses of a sentence, weighted
    // by age, by sentence.
    "CREATE INDEX IF NOT EXISTS attempts_by_time ON attempts (answered_at);"
    "CREATE INDEX IF NOT EXISTS attempts_missed ON attempts (unit, ko, en, answered_at) "
    "WHERE rating < 3;"
    // The review queue, read whole in due order after a break of days, comes from this index
    // alone, in one sweep: through `sentences_by_due` every row was one more search of the
    // table. It holds every column the queue answers; SQLite keeps it with the table, whichever
    // copy of the program writes.
    "CREATE INDEX IF NOT EXISTS sentences_due_whole ON sentences (due, id, unit, no, ko, en, "
    "audio, state, attempts, misses, last_rating, last_at, card);"
    // The time of every miss, by the sentence's row: weighing a sentence's misses by age reads
    // a few small rows here rather than searching the attempts by three texts. Triggers keep it
    // with the sentences table, so a log written by an older copy stays right; a log that had
    // none gets the misses of its attempts (when it has misses but no rows here yet).
    "CREATE TABLE IF NOT EXISTS sentence_misses ("
    "  sentence INTEGER NOT NULL,"
    "  missed_at INTEGER NOT NULL);"
    "CREATE INDEX IF NOT EXISTS sentence_misses_by_sentence ON sentence_misses "
    "(sentence, missed_at);"
    "CREATE TRIGGER IF NOT EXISTS sentence_missed_first AFTER INSERT ON sentences "
    "WHEN NEW.misses > 0 BEGIN "
    "INSERT INTO sentence_misses (sentence, missed_at) VALUES (NEW.id, NEW.last_at); END;"
    "CREATE TRIGGER IF NOT EXISTS sentence_missed_again AFTER UPDATE OF misses ON sentences "
    "WHEN NEW.misses > OLD.misses BEGIN "
    "INSERT INTO sentence_misses (sentence, missed_at) VALUES (NEW.id, NEW.last_at); END;"
    "CREATE TRIGGER IF NOT EXISTS sentence_misses_forgotten AFTER DELETE ON sentences BEGIN "
    "DELETE FROM sentence_misses WHERE sentence = OLD.id; END;"
    "INSERT INTO sentence_misses (sentence, missed_at) "
    "SELECT sentences.id, attempts.answered_at FROM attempts JOIN sentences USING (unit, ko, en) "
    "WHERE attempts.rating < 3 AND NOT EXISTS (SELECT 1 FROM sentence_misses);";

bool additions_missing(Database& db) {
  Statement count(
      db,
      "SELECT count(*) FROM sqlite_master WHERE name IN ('fitted_parameters', "
      "'learner_answers', 'attempts_by_time', 'attempts_missed', 'sentences_due_whole', "
      "'sentence_misses', 'sentence_misses_by_sentence', 'sentence_missed_first', "
      "'sentence_missed_again', 'sentence_misses_forgotten')");
  count.step();
  return count.integer(0) < 10;
}

}  // namespace

int review_schema_version(Database& db) {
  Statement version(db, "PRAGMA user_version");
  version.step();
  return static_cast<int>(version.integer(0));
}

void migrate_review_log(Database& db) {
  while (review_schema_version(db) < kReviewSchemaVersion) {
    Transaction step(db);
    // Read again under the write lock: another process may have migrated meanwhile.
    const int version = review_schema_version(db);
    if (version < kReviewSchemaVersion) {
      db.exec(kSteps[version]);
      // PRAGMA takes no bound values; the number is this program's own.
      db.exec(("PRAGMA user_version = " + std::to_string(version + 1)).c_str());
    }
    step.commit();
  }
  // Checked first, so that opening a complete log never takes the write lock.
  if (additions_missing(db)) {
    Transaction add(db);
    db.exec(kAdditions);
    add.commit();
  }
}

}  // namespace tovek
