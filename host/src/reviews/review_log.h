#pragma once

#include <cstdint>
#include <expected>
#include <filesystem>
#include <optional>
#include <string>

#include "common/json.h"
#include "reviews/learner_day.h"
#include "reviews/review_run.h"

namespace tovek {

// The review log: every graded attempt and the scheduling state of every sentence, in SQLite
// beside status.json. A missing file is an empty log; only recording creates it. Errors are
// Korean messages for the user, and leave the file as it was.
std::filesystem::path review_log_path(const std::filesystem::path& data_dir);

// Stores the attempts of one run in one transaction; the number stored.
std::expected<std::size_t, std::string> record_reviews(const std::filesystem::path& data_dir,
                                                       const ReviewRun& run);

// The answers below are JSON text, built by SQLite row by row: the review queue of a long break
// holds thousands of sentences, and a document of them would cost more than the query.
// Each sentence is {"unit", "no", "ko", "en", "audio", "due", "state", "card", "attempts",
// "misses", "lastRating", "lastAt"}, `card` being the object the page last sent.

// {"sentences": [those due by the end of `today`, earliest first], "endOfToday": its last ms,
//  "nextDue": the earliest due time after it, or null, "reviewedToday": the sentences answered
//  in today's reviews so far, "upcoming": [{"unit", "ko", "en", "due"} of the first
//  kUpcomingLimit due after today, earliest first]}. The page finds the next review among the
//  upcoming ones whose sentence still exists.
inline constexpr int kUpcomingLimit = 200;
std::expected<std::string, std::string> review_queue_text(const std::filesystem::path& data_dir,
                                                          const LearnerDay& today);

// [the sentences of one unit that have been answered at least once], by number.
std::expected<std::string, std::string> sentence_memory_text(const std::filesystem::path& data_dir,
                                                             const std::string& unit);

// [the sentences missed most lately (at most kMissedCandidates)]: misses weighted by their age
// at `now`, the heaviest first, then the most recently missed. The page keeps the first twenty
// that still exist, so edited and removed sentences never take a place.
inline constexpr std::size_t kMissedCandidates = 200;
inline constexpr int kMissFadeDays = 30;
std::expected<std::string, std::string> missed_sentences_text(const std::filesystem::path& data_dir,
                                                              std::int64_t now);

// Copies a log holding anything to data/reviews.backup-<stamp>.sqlite3, then empties it (the fitted
// parameters with it), in one write transaction so no attempt lands between the copy and the
// emptying. The copy's path, or none when there was nothing to keep. The caller holds the
// data-folder lock.
std::expected<std::optional<std::filesystem::path>, std::string> back_up_and_clear_review_log(
    const std::filesystem::path& data_dir);

}  // namespace tovek
