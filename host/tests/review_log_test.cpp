#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <random>

#include "lib/command_args.h"
#include "reviews/review_log.h"
#include "reviews/sqlite_db.h"
#include "support/data_folder.h"
#include "support/review_fixture.h"

namespace tovek {
namespace {

namespace fs = std::filesystem;
using testing::attempt_json;
using testing::DataFolder;
using testing::parsed;

constexpr std::int64_t kEndOfDay = 1'797'500'000'000;
constexpr std::int64_t kHour = 3'600'000;
constexpr std::int64_t kDay = 24 * kHour;
constexpr LearnerDay kToday{kEndOfDay - kDay + 1, kEndOfDay};

ReviewRun run_of(const Json& attempts, const std::string& kind = "unit") {
  auto run = decode_run_arg(Json{{"run", testing::run_json(attempts, kind)}}, "record_reviews");
  EXPECT_TRUE(run) << run.error();
  return run ? *run : ReviewRun{};
}

void record(const DataFolder& folder, const Json& attempts, const std::string& kind = "unit") {
  const auto recorded = record_reviews(folder.root(), run_of(attempts, kind));
  ASSERT_TRUE(recorded) << recorded.error();
  EXPECT_EQ(*recorded, attempts.size());
}

// "unit/no/ko" of each sentence in an answer, in its order.
std::vector<std::string> keys(const Json& sentences) {
  std::vector<std::string> found;
  for (const auto& s : sentences) {
    found.push_back(s["unit"].get<std::string>() + "/" + std::to_string(s["no"].get<int>()) + "/" +
                    s["ko"].get<std::string>());
  }
  return found;
}

std::int64_t count_rows(const DataFolder& folder, const char* table) {
  Database db(review_log_path(folder.root()), SQLITE_OPEN_READONLY);
  Statement count(db, std::string("SELECT count(*) FROM ") + table);
  count.step();
  return count.integer(0);
}

TEST(ReviewLog, QueueHoldsWhatIsDueByTheEndOfTheDayEarliestFirst) {
  DataFolder folder;
  record(folder, Json::array({attempt_json("Unit02", 1, "둘", "Two.", kEndOfDay - kHour),
                              attempt_json("Unit01", 1, "하나", "One.", kEndOfDay + 2 * kHour),
                              attempt_json("Unit01", 2, "셋", "Three.", kEndOfDay - 5 * kHour),
                              attempt_json("Unit03", 4, "넷", "Four.", kEndOfDay),
                              attempt_json("Unit03", 5, "다섯", "Five.", kEndOfDay + kHour)}));

  const auto queue = parsed(review_queue_text(folder.root(), kToday));
  EXPECT_EQ(keys(queue["sentences"]),
            (std::vector<std::string>{"Unit01/2/셋", "Unit02/1/둘", "Unit03/4/넷"}));
  EXPECT_EQ(queue["endOfToday"], kEndOfDay);
  EXPECT_EQ(queue["nextDue"], kEndOfDay + kHour);

  // Every member the page reads, and the card exactly as it was sent.
  const auto& first = queue["sentences"][0];
  const auto sent = attempt_json("Unit01", 2, "셋", "Three.", kEndOfDay - 5 * kHour);
  EXPECT_EQ(first["en"], "Three.");
  EXPECT_EQ(first["audio"], sent["audio"]);
  EXPECT_EQ(first["due"], kEndOfDay - 5 * kHour);
  EXPECT_EQ(first["card"].dump(), sent["card"].dump());
  EXPECT_EQ(first["attempts"], 1);
  EXPECT_EQ(first["misses"], 0);
  EXPECT_EQ(first["lastRating"], 3);
  EXPECT_EQ(first["lastAt"], sent["answeredAt"]);

  // Nothing later than the end of the day: no next due time.
  EXPECT_EQ(queue["upcoming"],
            Json::parse(R"([{"unit": "Unit03", "ko": "다섯", "en": "Five.", "due": 1797503600000},
                            {"unit": "Unit01", "ko": "하나", "en": "One.", "due": 1797507200000}])"));

  // Nothing later than the end of the day: no next due time.
  const auto late =
      parsed(review_queue_text(folder.root(), {kToday.start_ms, kEndOfDay + 3 * kHour}));
  EXPECT_EQ(late["sentences"].size(), 5u);
  EXPECT_TRUE(late["nextDue"].is_null());
  EXPECT_EQ(late["upcoming"], Json::array());
}

// The daily limit counts the sentences of today's reviews: one sentence answered twice counts
// once, and neither yesterday's reviews nor today's unit runs count.
TEST(ReviewLog, ReviewedTodayCountsTheSentencesOfTodaysReviews) {
  DataFolder folder;
  const auto at = [](const char* ko, std::int64_t answered) {
    return attempt_json("Unit01", 1, ko, "S.", kEndOfDay + kDay, 3, answered);
  };
  record(folder,
         Json::array({at("어제", kToday.start_ms - 1), at("오늘", kToday.start_ms),
                      at("오늘", kToday.start_ms + kHour), at("둘", kEndOfDay)}),
         "review");
  record(folder, Json::array({at("유닛", kToday.start_ms + kHour)}), "unit");
  EXPECT_EQ(parsed(review_queue_text(folder.root(), kToday))["reviewedToday"], 2);
}

TEST(ReviewLog, SentenceKeepsItsRowByUnitKoreanAndEnglish) {
  DataFolder folder;
  record(folder, Json::array({attempt_json("Unit01", 1, "하나", "One.", 100, 1, 10),
                              attempt_json("Unit01", 2, "둘", "Two.", 200, 3, 10)}));
  // The unit was reordered (하나 is now number 3) and 둘's English was edited; the same
  // sentence in another unit is another sentence.
  record(folder,
         Json::array({attempt_json("Unit01", 3, "하나", "One.", 300, 2, 20),
                      attempt_json("Unit01", 2, "둘", "Two!", 400, 3, 20),
                      attempt_json("Unit02", 1, "하나", "One.", 500, 3, 20)}),
         "review");

  const auto memory = parsed(sentence_memory_text(folder.root(), "Unit01"));
  ASSERT_EQ(memory.size(), 3u);
  const Json& old_two = memory[0];  // ordered by number, then by first answer
  const Json& edited = memory[1];
  const Json& one = memory[2];
  EXPECT_EQ(old_two["en"], "Two.");
  EXPECT_EQ(edited["en"], "Two!");
  EXPECT_EQ(edited["attempts"], 1);
  EXPECT_EQ(one["no"], 3);
  EXPECT_EQ(one["attempts"], 2);
  EXPECT_EQ(one["misses"], 2);
  EXPECT_EQ(one["lastRating"], 2);
  EXPECT_EQ(one["lastAt"], 20);
  EXPECT_EQ(one["due"], 300);
  EXPECT_EQ(one["state"], 1);
  EXPECT_EQ(one["card"]["due"], 300);
  EXPECT_EQ(count_rows(folder, "attempts"), 5);
  EXPECT_EQ(count_rows(folder, "sentences"), 4);

  // Each attempt is kept as it was answered, in its run's kind.
  Database db(review_log_path(folder.root()), SQLITE_OPEN_READONLY);
  Statement last(db,
                 "SELECT kind, no, tries, hint, revealed, typed, rating, answered_at FROM attempts "
                 "WHERE unit = 'Unit01' AND ko = '하나' ORDER BY id DESC");
  ASSERT_TRUE(last.step());
  EXPECT_EQ(last.text(0), "review");
  EXPECT_EQ(last.integer(1), 3);
  EXPECT_EQ(last.integer(2), 2);
  EXPECT_EQ(last.integer(3), 0);
  EXPECT_EQ(last.integer(4), 0);
  EXPECT_EQ(last.text(5), R"(["first answer","second answer"])");
  EXPECT_EQ(last.integer(6), 2);
  EXPECT_EQ(last.integer(7), 20);
  EXPECT_EQ(parsed(sentence_memory_text(folder.root(), "Unit0")), Json::array());
}

// A miss (rated Again) of sentence `ko` of Unit01 at `at`.
Json miss(const char* ko, std::int64_t at) {
  return attempt_json("Unit01", 1, ko, "S.", 0, 1, at);
}

// "ko" of the missed sentences at `now`, in their order.
std::vector<std::string> missed_order(const DataFolder& folder, std::int64_t now) {
  std::vector<std::string> order;
  for (const auto& s : parsed(missed_sentences_text(folder.root(), now))) order.push_back(s["ko"]);
  return order;
}

TEST(ReviewLog, MissedListsTheTwentyMissedMostThenTheMostRecent) {
  DataFolder folder;
  Json attempts = Json::array();
  // Sentence i is missed i % 4 times, the last answer at time i.
  for (int i = 1; i <= 30; ++i) {
    for (int miss = 0; miss < i % 4; ++miss) {
      attempts.push_back(attempt_json("Unit01", i, "문장" + std::to_string(i), "S.", 0, 1, i));
    }
    attempts.push_back(attempt_json("Unit01", i, "문장" + std::to_string(i), "S.", 0, 3, i));
  }
  record(folder, attempts, "drill");

  const auto missed = parsed(missed_sentences_text(folder.root(), 100));
  std::vector<int> numbers;
  for (const auto& s : missed) numbers.push_back(s["no"]);
  // Misses of one age: 3 misses: 27, 23, ... 3; then 2 misses: 30, 26, ...; then 1; never a
  // sentence without one. Candidates beyond the twenty shown come too, for the page to filter.
  EXPECT_EQ(numbers, (std::vector<int>{27, 23, 19, 15, 11, 7,  3,  30, 26, 22, 18, 14,
                                       10, 6,  2,  29, 25, 21, 17, 13, 9,  5,  1}));
  EXPECT_EQ(missed[0]["misses"], 3);
  EXPECT_EQ(missed[0]["attempts"], 4);
  EXPECT_EQ(missed[0]["lastRating"], 3);
}

// Misses fade with age: three misses two months ago weigh less than two from last week, and a
// sentence answered cleanly since keeps its misses but not its place.
TEST(ReviewLog, MissedWeighsRecentMissesAboveOldOnes) {
  DataFolder folder;
  const std::int64_t now = kEndOfDay;
  record(folder, Json::array({miss("오래전", now - 60 * kDay), miss("오래전", now - 60 * kDay),
                              miss("오래전", now - 60 * kDay), miss("지난주", now - 7 * kDay),
                              miss("지난주", now - 7 * kDay), miss("어제", now - kDay)}));
  EXPECT_EQ(missed_order(folder, now), (std::vector<std::string>{"지난주", "오래전", "어제"}));
}

// More missed sentences than candidates, of many miss counts and ages, some answered cleanly
// after their last miss: the candidates are exactly the heaviest by each miss's own age, however
// few of the sentences the ranking weighs exactly.
TEST(ReviewLog, MissedCandidatesAreTheHeaviestOfALongLog) {
  DataFolder folder;
  const std::int64_t now = kEndOfDay;
  std::mt19937_64 random(11);
  Json attempts = Json::array();
  std::map<std::string, std::pair<double, std::int64_t>> weights;  // ko: weight, last miss
  for (int s = 0; s < 3 * static_cast<int>(kMissedCandidates); ++s) {
    const std::string ko = "문장" + std::to_string(s);
    const int misses = static_cast<int>(random() % 6);
    for (int m = 0; m < misses; ++m) {
      const std::int64_t at = now - static_cast<std::int64_t>(random() % (200 * kDay));
      attempts.push_back(attempt_json("Unit01", 1, ko, "S.", 0, 1 + m % 2, at));
      auto& [weight, last] = weights[ko];
      weight += 1.0 / (1.0 + static_cast<double>(now - at) / (kMissFadeDays * kDay));
      last = std::max(last, at);
    }
    if (random() % 3 == 0) {
      attempts.push_back(attempt_json("Unit01", 1, ko, "S.", 0, 3, now - (random() % (10 * kDay))));
    }
  }
  // Answered in time order, as a learner answers.
  std::sort(attempts.begin(), attempts.end(),
            [](const Json& a, const Json& b) { return a["answeredAt"] < b["answeredAt"]; });
  record(folder, attempts, "drill");

  std::vector<std::pair<std::string, std::pair<double, std::int64_t>>> heaviest(weights.begin(),
                                                                                weights.end());
  std::sort(heaviest.begin(), heaviest.end(), [](const auto& a, const auto& b) {
    return a.second.first > b.second.first ||
           (a.second.first == b.second.first && a.second.second > b.second.second);
  });
  heaviest.resize(kMissedCandidates);
  std::vector<std::string> expected, found;
  for (const auto& [ko, weight] : heaviest) expected.push_back(ko);
  for (const auto& s : parsed(missed_sentences_text(folder.root(), now))) found.push_back(s["ko"]);
  EXPECT_EQ(found, expected);
}

// The times of misses kept beside the sentences follow them through a reset of the log: a
// sentence made anew (whose row may take the number of an old one) weighs only its new misses.
TEST(ReviewLog, MissesWeighedAfterAResetAreOnlyTheNewOnes) {
  DataFolder folder;
  const std::int64_t now = kEndOfDay;
  record(folder, Json::array({miss("첫째", now - 2 * kDay), miss("첫째", now - 2 * kDay),
                              miss("첫째", now - 2 * kDay), miss("둘째", now - 2 * kDay)}));
  EXPECT_EQ(missed_order(folder, now), (std::vector<std::string>{"첫째", "둘째"}));
  ASSERT_TRUE(back_up_and_clear_review_log(folder.root()));
  record(folder, Json::array({miss("첫째", now - kDay), miss("둘째", now - kDay),
                              miss("둘째", now - kDay)}));
  EXPECT_EQ(missed_order(folder, now), (std::vector<std::string>{"둘째", "첫째"}));
}

// A log last written by an older copy has no times of misses beside its sentences: they are
// taken from its attempts when it is opened, and kept from then on.
TEST(ReviewLog, MissesOfALogWithoutTheirTimesAreTakenFromItsAttempts) {
  DataFolder written;
  const std::int64_t now = kEndOfDay;
  record(written, Json::array({miss("오래전", now - 90 * kDay), miss("오래전", now - 90 * kDay),
                               miss("어제", now - kDay)}));
  DataFolder older;
  fs::create_directories(older.root() / "data");
  {
    Database db(review_log_path(written.root()), SQLITE_OPEN_READWRITE);
    db.exec(
        "DROP TABLE sentence_misses; DROP TRIGGER sentence_missed_first; "
        "DROP TRIGGER sentence_missed_again; DROP TRIGGER sentence_misses_forgotten;");
    Statement copy(db, "VACUUM INTO ?1");
    copy.bind(1, review_log_path(older.root()).string()).run();
  }
  EXPECT_EQ(missed_order(older, now), (std::vector<std::string>{"어제", "오래전"}));
  record(older, Json::array({miss("오래전", now - 20 * kDay)}));
  EXPECT_EQ(missed_order(older, now), (std::vector<std::string>{"오래전", "어제"}));
}

TEST(ReviewLog, MissingLogReadsEmptyAndIsNotCreated) {
  DataFolder folder;
  const auto queue = parsed(review_queue_text(folder.root(), kToday));
  EXPECT_EQ(queue, Json::parse(R"({"sentences": [], "endOfToday": 1797500000000,
                                    "nextDue": null, "reviewedToday": 0, "upcoming": []})"));
  EXPECT_EQ(parsed(sentence_memory_text(folder.root(), "Unit01")), Json::array());
  EXPECT_EQ(parsed(missed_sentences_text(folder.root(), kEndOfDay)), Json::array());
  EXPECT_EQ(record_reviews(folder.root(), ReviewRun{"unit", {}}), 0u);
  EXPECT_FALSE(fs::exists(folder.root() / "data"));
}

TEST(ReviewLog, EmptyFileBecomesTheCurrentLayout) {
  DataFolder folder;
  folder.file("data/reviews.sqlite3", "");
  EXPECT_EQ(parsed(missed_sentences_text(folder.root(), kEndOfDay)), Json::array());
  record(folder, Json::array({attempt_json("Unit01", 1, "하나", "One.", 5)}));
  Database db(review_log_path(folder.root()), SQLITE_OPEN_READONLY);
  Statement version(db, "PRAGMA user_version");
  version.step();
  EXPECT_EQ(version.integer(0), 1);
  Statement mode(db, "PRAGMA journal_mode");
  mode.step();
  EXPECT_EQ(mode.text(0), "wal");
  // The additions leave the version alone, so older copies still open the log.
  Statement added(db,
                  "SELECT count(*) FROM sqlite_master WHERE name IN ('fitted_parameters', "
                  "'attempts_by_time', 'attempts_missed', 'sentences_due_whole')");
  added.step();
  EXPECT_EQ(added.integer(0), 4);
}

// The program keeps its connection open; a log removed behind its back is made anew, not
// written through a connection to a file nobody can see any more.
TEST(ReviewLog, ALogRemovedWhileOpenIsMadeAnew) {
  DataFolder folder;
  record(folder, Json::array({attempt_json("Unit01", 1, "하나", "One.", 5)}));
  for (const char* suffix : {"", "-wal", "-shm"}) {
    fs::remove(folder.root() / "data" / (std::string("reviews.sqlite3") + suffix));
  }
  record(folder, Json::array({attempt_json("Unit01", 2, "둘", "Two.", 5)}));
  EXPECT_EQ(count_rows(folder, "attempts"), 1);
}

// A newer program's log, or a file that is no log at all, is refused in Korean and left as it is.
TEST(ReviewLog, LogItCannotUseIsRefusedAndLeftUntouched) {
  DataFolder newer;
  fs::create_directories(newer.root() / "data");
  {
    Database db(review_log_path(newer.root()), SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE);
    db.exec("CREATE TABLE future (x); PRAGMA user_version = 7;");
  }
  DataFolder junk;
  junk.file("data/reviews.sqlite3", std::string(4096, 'x'));
  const std::pair<DataFolder*, std::string> cases[] = {
      {&newer,
       "복습 기록을 열 수 없습니다: 더 새로운 버전의 프로그램이 만든 기록입니다 (형식 7). "
       "프로그램을 업데이트해 주세요."},
      {&junk, "복습 기록을 열 수 없습니다: file is not a database"},
  };
  for (const auto& [folder, message] : cases) {
    const auto before = folder->read("data/reviews.sqlite3");
    const auto recorded = record_reviews(
        folder->root(), run_of(Json::array({attempt_json("Unit01", 1, "하나", "One.", 5)})));
    ASSERT_FALSE(recorded);
    EXPECT_EQ(recorded.error().substr(0, message.size()), message);
    const auto queue = review_queue_text(folder->root(), kToday);
    ASSERT_FALSE(queue);
    EXPECT_EQ(queue.error().substr(0, message.size()), message);
    EXPECT_EQ(folder->read("data/reviews.sqlite3"), before);
    EXPECT_EQ(testing::listed_names(folder->root() / "data"),
              std::vector<std::string>{"reviews.sqlite3"});
  }
}

}  // namespace
}  // namespace tovek
