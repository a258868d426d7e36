#include "reviews/learner_day.h"

#include <ctime>

namespace tovek {
namespace {

// Local `day` (already normalised) moved by `days` calendar days, at `hour`:00, in ms. mktime
// normalises the 32nd and an hour that does not exist (it becomes the first one that does);
// tm_isdst = -1 lets it find whether summer time applies then.
std::int64_t local_day_at(std::tm day, int days, int hour) {
  day.tm_mday += days;
  day.tm_hour = hour;
  day.tm_min = day.tm_sec = 0;
  day.tm_isdst = -1;
  return static_cast<std::int64_t>(std::mktime(&day)) * 1000;
}

}  // namespace

LearnerDay learner_day_of(std::int64_t time_ms, int start_hour) {
  // Floor division: a time before 1970 still falls in its own second.
  const std::time_t seconds = static_cast<std::time_t>(time_ms / 1000 - (time_ms % 1000 < 0));
  std::tm local{};
  localtime_r(&seconds, &local);
  // Before the start hour the learner is still in the previous calendar day's study day.
  const int first = local.tm_hour < start_hour ? -1 : 0;
  return {local_day_at(local, first, start_hour), local_day_at(local, first + 1, start_hour) - 1};
}

}  // namespace tovek
