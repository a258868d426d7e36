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

// Tables added without a new version: an older copy of the program refuses a log whose
// user_version is above its own, but reads one with tables it does not know. So a step that only
// adds a table is kept out of the version and runs wherever its table is missing.
struct AddedTable {
  const char* name;
  const char* create;
};

constexpr AddedTable kAddedTables[] = {
    // Answers the learner counted as right, by sentence (unit + Korean + English, as above).
    {"learner_answers",
     "CREATE TABLE learner_answers ("
     "  id INTEGER PRIMARY KEY,"
     "  unit TEXT NOT NULL,"
     "  ko TEXT NOT NULL,"
     "  en TEXT NOT NULL,"
     "  answer TEXT NOT NULL,"
     "  added_at INTEGER NOT NULL,"
     "  UNIQUE (unit, ko, en, answer));"},
};

bool has_table(Database& db, const char* name) {
  Statement table(db, "SELECT 1 FROM sqlite_schema WHERE type = 'table' AND name = ?1");
  table.bind(1, name);
  return table.step();
}

void add_missing_tables(Database& db) {
  for (const auto& table : kAddedTables) {
    if (has_table(db, table.name)) continue;
    Transaction step(db);
    // Looked for again under the write lock: another process may have added it meanwhile.
    if (!has_table(db, table.name)) db.exec(table.create);
    step.commit();
  }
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
  add_missing_tables(db);
}

}  // namespace tovek
