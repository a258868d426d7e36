#pragma once

#include <cstdint>

namespace tovek {

// The learner's study day: from the day-start hour (a setting, 04:00 by default) of one local
// calendar day to the same hour of the next, so a session past midnight still counts as the
// evening's and the day turns while the learner sleeps. The page counts days the same way.
struct LearnerDay {
  std::int64_t start_ms = 0;  // the first millisecond of the day
  std::int64_t end_ms = 0;    // the last millisecond: the next day's start minus one
};

// The learner day holding `time_ms`, worked out with local calendar fields so a day that gains
// or loses an hour to daylight saving still starts and ends at the start hour.
LearnerDay learner_day_of(std::int64_t time_ms, int start_hour);

}  // namespace tovek
