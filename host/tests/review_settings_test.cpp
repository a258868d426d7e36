/*
 * Tests two things against a throwaway data folder. First, the learner day that a local start hour
 * cuts out of the clock in several zones. Second, the settings, fitted-parameter and
 * rating-history commands, called through run_command. The fixture builds a new HostState from its
 * folder for every call, so each command sees only what earlier commands left on disk, and that is
 * how one test can check another command's result. The TZ case sets and restores the process-wide
 * zone around each call.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "common/local_time.h"
#include "lib/commands.h"
#include "reviews/learner_day.h"
#include "reviews/review_settings.h"
#include "support/data_folder.h"
#include "support/review_fixture.h"

namespace tovek {
namespace {

using testing::DataFolder;

// Host services for commands that need no window: opening a path always succeeds and emitted
// events are dropped.
class QuietServices final : public HostServices {
 public:
  std::expected<void, std::string> open_path(const std::string&) override { return {}; }
  void emit(std::string_view, const Json&) override {}
};

// A day that starts at 04:00: before it the learner is still in yesterday; days of 23 and 25
// hours when summer time begins and ends between two starts.
TEST(LearnerDay, RunsFromTheStartHourToTheNextDaysStartHour) {
  // Each case is a zone, an instant in milliseconds, the day's start hour, and the first and last
  // millisecond of the learner day holding that instant; each end is one millisecond before the
  // next day's start.
  struct Case {
    const char* zone;
    std::int64_t time;
    int hour;
    std::int64_t start;
    std::int64_t end;
  };
  const Case cases[] = {
      {"Asia/Seoul", 1797361140000, 4, 1797274800000, 1797361199999},        // 12-16 03:59
      {"Asia/Seoul", 1797361200000, 4, 1797361200000, 1797447599999},        // 12-16 04:00
      {"Asia/Seoul", 1797346800000, 0, 1797346800000, 1797433199999},        // midnight start
      {"America/New_York", 1772955000000, 4, 1772874000000, 1772956799999},  // 23-hour day
      {"America/New_York", 1772978400000, 4, 1772956800000, 1773043199999},  // first summer day
      {"America/New_York", 1793521800000, 4, 1793433600000, 1793523599999},  // 25-hour day
  };
  // The old zone is copied into a string because setenv may invalidate the pointer getenv
  // returned, and it is put back afterwards so later tests do not run in the last case's zone.
  const char* saved = std::getenv("TZ");
  const std::string saved_zone = saved != nullptr ? saved : "";
  // setenv is followed by tzset so the local-time conversion inside learner_day_of picks up the
  // case's zone rather than the one cached before.
  for (const auto& c : cases) {
    ::setenv("TZ", c.zone, 1);
    ::tzset();
    const auto day = learner_day_of(c.time, c.hour);
    EXPECT_EQ(day.start_ms, c.start) << c.zone << " " << c.time;
    EXPECT_EQ(day.end_ms, c.end) << c.zone << " " << c.time;
  }
  // An unset TZ is restored by unsetting it, because an empty TZ is not the same as no TZ.
  if (saved != nullptr) {
    ::setenv("TZ", saved_zone.c_str(), 1);
  } else {
    ::unsetenv("TZ");
  }
  ::tzset();
}

// Runs one named command with a fresh HostState over the fixture's folder; args default to null
// for commands that take none.
class ReviewSettingsCommands : public ::testing::Test {
 protected:
  CommandResult run(std::string_view name, const Json& args = nullptr) {
    return run_command(HostState{folder_.root()}, services_, name, args);
  }
  DataFolder folder_;
  QuietServices services_;
};

// Reading must not create the settings file, and unparsable text reads as the defaults.
TEST_F(ReviewSettingsCommands, MissingOrDamagedSettingsReadAsTheDefaults) {
  const Json defaults =
      Json::parse(R"({"desiredRetention": 0.9, "dailyReviewLimit": 0, "dayStartHour": 4})");
  EXPECT_EQ(*run("get_review_settings"), defaults);
  EXPECT_FALSE(folder_.exists("data/settings.json"));
  folder_.file("data/settings.json", "{not json");
  EXPECT_EQ(*run("get_review_settings"), defaults);
  // Each member on its own: one out of range falls back, the others are kept.
  folder_.file("data/settings.json",
               R"({"desiredRetention": 0.99, "dailyReviewLimit": 50, "dayStartHour": "4"})");
  // Members are checked one by one: 0.99 is outside the allowed retention and falls back to 0.9,
  // while the valid limit of 50 is kept.
  EXPECT_EQ(*run("get_review_settings"),
            Json::parse(R"({"desiredRetention": 0.9, "dailyReviewLimit": 50, "dayStartHour": 4})"));
}

// The stored file holds a member this code does not know ("theme"); saving must replace only the
// three settings and leave it in place.
TEST_F(ReviewSettingsCommands, SavedSettingsKeepMembersOfNewerCopies) {
  folder_.file("data/settings.json", R"({"theme": "light", "dayStartHour": 6})");
  const Json wanted =
      Json::parse(R"({"desiredRetention": 0.85, "dailyReviewLimit": 120, "dayStartHour": 3})");
  const auto saved = run("save_review_settings", Json{{"settings", wanted}});
  ASSERT_TRUE(saved) << saved.error();
  EXPECT_EQ(*saved, wanted);
  EXPECT_EQ(*run("get_review_settings"), wanted);
  const Json stored = Json::parse(folder_.read("data/settings.json"));
  EXPECT_EQ(stored["theme"], "light");
  EXPECT_EQ(stored["dayStartHour"], 3);
  // The queue's day follows the stored start hour.
  const auto queue = run("get_review_queue");
  ASSERT_TRUE(queue) << queue.error();
  EXPECT_EQ((*queue)["endOfToday"], learner_day_of(now_ms(), 3).end_ms);
}

// The cases probe each bound from just outside: retention 0.79 and 0.96, limit -1 and the fraction
// 2.5, hour 24, and a missing hour.
TEST_F(ReviewSettingsCommands, SettingsOutOfRangeAreRefusedAndNothingIsWritten) {
  const struct {
    const char* settings;
    const char* message;
  } cases[] = {
      {R"({"desiredRetention": 0.79, "dailyReviewLimit": 0, "dayStartHour": 4})",
       "기억 목표는 0.80에서 0.95 사이여야 합니다."},
      {R"({"desiredRetention": 0.96, "dailyReviewLimit": 0, "dayStartHour": 4})",
       "기억 목표는 0.80에서 0.95 사이여야 합니다."},
      {R"({"desiredRetention": 0.9, "dailyReviewLimit": -1, "dayStartHour": 4})",
       "하루 복습 한도는 0에서 9999 사이의 정수여야 합니다."},
      {R"({"desiredRetention": 0.9, "dailyReviewLimit": 2.5, "dayStartHour": 4})",
       "하루 복습 한도는 0에서 9999 사이의 정수여야 합니다."},
      {R"({"desiredRetention": 0.9, "dailyReviewLimit": 0, "dayStartHour": 24})",
       "하루 시작 시각은 0시에서 23시 사이여야 합니다."},
      {R"({"desiredRetention": 0.9, "dailyReviewLimit": 0})",
       "하루 시작 시각은 0시에서 23시 사이여야 합니다."},
  };
  for (const auto& c : cases) {
    const auto saved = run("save_review_settings", Json{{"settings", Json::parse(c.settings)}});
    ASSERT_FALSE(saved) << c.settings;
    EXPECT_EQ(saved.error(), c.message) << c.settings;
  }
  EXPECT_FALSE(run("save_review_settings", Json::object()));
  // All refusals happen before writing, so after every failed save the file still does not exist.
  EXPECT_FALSE(folder_.exists("data/settings.json"));
}

// Builds a fit of 21 weights, the first one chosen and the rest 0.5, with fixed counts and losses;
// a copy with one weight removed is refused below.
Json fit_json(double first_weight, std::int64_t fitted_at) {
  Json weights = Json::array();
  for (int i = 0; i < 21; ++i) weights.push_back(i == 0 ? first_weight : 0.5);
  return {{"weights", weights},
          {"fittedAt", fitted_at},
          {"ratings", 450},
          {"logLoss", 0.31},
          {"defaultLogLoss", 0.35}};
}

// Before anything is recorded there is no fit and zero ratings; after two attempts are recorded,
// "ratings" reads 2.
TEST_F(ReviewSettingsCommands, TheLatestFitIsTheOneReadBack) {
  EXPECT_EQ(*run("get_fitted_parameters"), Json::parse(R"({"fit": null, "ratings": 0})"));
  const auto recorded = run(
      "record_reviews",
      Json{{"run",
            testing::run_json(Json::array({testing::attempt_json("Unit01", 1, "하", "A.", 5),
                                           testing::attempt_json("Unit01", 2, "나", "B.", 5)}))}});
  ASSERT_TRUE(recorded) << recorded.error();
  // Both fits are saved, and the one read back is the later one (fittedAt 2000, first weight 0.4).
  for (const auto& fit : {fit_json(0.2, 1000), fit_json(0.4, 2000)}) {
    const auto saved = run("save_fitted_parameters", Json{{"parameters", fit}});
    ASSERT_TRUE(saved) << saved.error();
  }
  const auto read = run("get_fitted_parameters");
  ASSERT_TRUE(read) << read.error();
  EXPECT_EQ((*read)["ratings"], 2);
  EXPECT_EQ((*read)["fit"]["fittedAt"], 2000);
  EXPECT_DOUBLE_EQ((*read)["fit"]["weights"][0].get<double>(), 0.4);
  EXPECT_EQ((*read)["fit"]["weights"].size(), 21u);

  // A fit the scheduler could not use is refused.
  Json short_fit = fit_json(0.4, 3000);
  short_fit["weights"].erase(0);
  Json endless_fit = fit_json(0.4, 3000);
  // A logLoss given as the string "NaN" instead of a number must be refused just as a short weight
  // list is.
  endless_fit["logLoss"] = "NaN";
  for (const auto& bad : {short_fit, endless_fit}) {
    const auto saved = run("save_fitted_parameters", Json{{"parameters", bad}});
    ASSERT_FALSE(saved);
    EXPECT_TRUE(saved.error().starts_with("기억 모델 값이 올바르지 않습니다: ")) << saved.error();
  }
  // Refused saves leave the last accepted fit in place.
  EXPECT_EQ((*run("get_fitted_parameters"))["fit"]["fittedAt"], 2000);
}

TEST_F(ReviewSettingsCommands, RatingHistoryListsEachSentencesAnswersInTimeOrder) {
  using testing::attempt_json;
  // The attempt_json arguments are unit, number, Korean, English, due, rating and answer time; 하
  // is answered at 300, 200 and 400, out of order.
  const Json attempts = Json::array({attempt_json("Unit01", 1, "하", "A.", 5, 3, 300),
                                     attempt_json("Unit01", 2, "나", "B.", 5, 1, 100),
                                     attempt_json("Unit01", 1, "하", "A.", 5, 1, 200),
                                     attempt_json("Unit01", 1, "하", "A.", 5, 2, 400)});
  ASSERT_TRUE(run("record_reviews", Json{{"run", testing::run_json(attempts)}}));
  // Each sentence's answers come back as [time, rating] pairs sorted by time, so 하 becomes
  // [[200,1],[300,3],[400,2]]; the sentence first answered at 100 is listed before the one first
  // answered at 200.
  EXPECT_EQ(*run("get_rating_history"),
            Json::parse("[[[100, 1]], [[200, 1], [300, 3], [400, 2]]]"));
}

}  // namespace
}  // namespace tovek
