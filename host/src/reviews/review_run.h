#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "common/json.h"

namespace tovek {

// One graded sentence as the page sends it to record_reviews. The page schedules; the host
// keeps what it computed: `card` whole, and its due time and state as columns to query by.
struct ReviewAttempt {
  std::string unit;
  std::uint32_t no = 0;
  std::string ko;
  std::string en;
  std::string audio;
  std::int64_t answered_at = 0;  // ms since the epoch
  std::uint32_t tries = 1;
  bool hint = false;
  bool revealed = false;
  std::vector<std::string> typed;
  int rating = 0;  // 1 Again .. 4 Easy
  Json card;
  std::int64_t due = 0;  // card.due
  int state = 0;         // card.state
};

// The attempts of one call: a unit run, a review run or a drill of missed sentences.
struct ReviewRun {
  std::string kind;
  std::vector<ReviewAttempt> attempts;
};

}  // namespace tovek
