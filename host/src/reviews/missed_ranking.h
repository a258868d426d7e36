#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "reviews/sqlite_db.h"

namespace tovek {

// A missed sentence of the log (its row id) and its weight: each miss weighs 1 when it is new,
// 1/2 after one fading period, 1/3 after two, so a ranking follows the learner's recent trouble
// and a sentence since mastered drops out of it. `last_miss` is the time of its latest miss.
struct MissedWeight {
  std::int64_t id;
  double weight;
  std::int64_t last_miss;
};

// The `count` heaviest missed sentences at `now` (ms), heaviest first, of equal weight the more
// recently missed first; misses fade over `fade_days`.
std::vector<MissedWeight> heaviest_missed(Database& db, std::int64_t now, std::size_t count,
                                          int fade_days);

}  // namespace tovek
