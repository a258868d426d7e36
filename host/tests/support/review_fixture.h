#pragma once

#include <cstdint>
#include <expected>
#include <string>

#include "common/json.h"
#include "reviews/review_run.h"

namespace tovek::testing {

// One element of record_reviews' `attempts`, as the page sends it; `rating` below 3 is a miss.
Json attempt_json(const std::string& unit, std::uint32_t no, const std::string& ko,
                  const std::string& en, std::int64_t due, int rating = 3,
                  std::int64_t answered_at = 1'797'408'000'000);

// The `run` argument of record_reviews holding `attempts`.
Json run_json(const Json& attempts, const std::string& kind = "unit");

// A run of one missed attempt at a sentence, for tests that only need a log holding something.
ReviewRun one_missed_review(const std::string& unit, const std::string& ko, const std::string& en);

// A read of the log parsed; null and a test failure when the read failed.
Json parsed(const std::expected<std::string, std::string>& answer);

}  // namespace tovek::testing
