/*
 * Builds review data in the shapes that record_reviews and the log take, so tests need not spell
 * out every field.
 */
#include "support/review_fixture.h"

#include <gtest/gtest.h>

namespace tovek::testing {

Json attempt_json(const std::string& unit, std::uint32_t no, const std::string& ko,
                  const std::string& en, std::int64_t due, int rating, std::int64_t answered_at) {
  // tries, revealed, lapses and state follow rating: 3 gives 1 try and state 2; 1 gives 2 tries,
  // revealed, 1 lapse and state 1; 2 gives 2 tries and state 1. The audio path joins unit and no,
  // so Unit01 and 3 give /data/mp3/Unit01_3.mp3.
  return {{"unit", unit},
          {"no", no},
          {"ko", ko},
          {"en", en},
          {"audio", "/data/mp3/" + unit + "_" + std::to_string(no) + ".mp3"},
          {"answeredAt", answered_at},
          {"tries", rating == 3 ? 1 : 2},
          {"hint", false},
          {"revealed", rating == 1},
          {"typed", Json::array({"first answer", "second answer"})},
          {"rating", rating},
          {"card",
           {{"due", due},
            {"stability", 2.3065},
            {"difficulty", 2.118103970459016},
            {"elapsed_days", 0},
            {"scheduled_days", 2},
            {"learning_steps", 0},
            {"reps", 1},
            {"lapses", rating == 1 ? 1 : 0},
            {"state", rating == 3 ? 2 : 1},
            {"last_review", answered_at}}}};
}

Json run_json(const Json& attempts, const std::string& kind) {
  return {{"kind", kind}, {"attempts", attempts}};
}

ReviewRun one_missed_review(const std::string& unit, const std::string& ko, const std::string& en) {
  ReviewAttempt attempt;
  attempt.unit = unit;
  attempt.ko = ko;
  attempt.en = en;
  attempt.rating = 1;
  // due and state repeat the card's values, so both views of the attempt agree.
  attempt.card = Json{{"due", 1}, {"state", 1}};
  attempt.due = 1;
  attempt.state = 1;
  return ReviewRun{"unit", {attempt}};
}

Json parsed(const std::expected<std::string, std::string>& answer) {
  if (!answer) {
    ADD_FAILURE() << answer.error();
    return nullptr;
  }
  return Json::parse(*answer);
}

}  // namespace tovek::testing
