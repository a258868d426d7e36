#pragma once

#include "reviews/sqlite_db.h"

namespace tovek {

// The newest layout of the review log this program writes, kept in PRAGMA user_version.
inline constexpr int kReviewSchemaVersion = 1;

// The layout version of an open log; 0 for a new, empty file.
int review_schema_version(Database& db);

// Brings an open log up to kReviewSchemaVersion, one step per version, each in its own
// transaction, then adds what the additions below add. A log of a newer program is left alone:
// the caller refuses it before this.
void migrate_review_log(Database& db);

}  // namespace tovek
