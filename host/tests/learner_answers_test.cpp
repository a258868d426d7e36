/*
 * Tests how the learner's own answers are kept in the review log, listed, removed, exported and
 * reached through the command layer. A sentence is identified by unit, Korean and English, and
 * each answer is kept once per sentence with the time it was first accepted. The helpers read kept
 * answers back as flat "unit/korean/english/answer" strings and build a version-1 log by hand.
 * That shows the answers table is added without raising the schema version. Other cases cover
 * refusal messages, survival across a log reset and export into the library's sentence numbers.
 */
#include "reviews/learner_answers.h"

#include <gtest/gtest.h>

#include "lib/commands.h"
#include "reviews/learner_answer_export.h"
#include "reviews/review_log.h"
#include "reviews/review_schema.h"
#include "reviews/sqlite_db.h"
#include "support/data_folder.h"
#include "support/review_fixture.h"

namespace tovek {
namespace {

namespace fs = std::filesystem;
using testing::DataFolder;

// A fixed time in milliseconds, passed as the accept time, so addedAt can be predicted exactly.
constexpr std::int64_t kNow = 1'797'408'000'000;

LearnerAnswer answer_to(const std::string& unit, const std::string& korean,
                        const std::string& english, const std::string& answer) {
  return {unit, korean, english, answer};
}

// "unit/korean/english/answer" of every kept answer, oldest first.
std::vector<std::string> kept(const DataFolder& folder) {
  auto entries = learner_answers(folder.root());
  EXPECT_TRUE(entries) << entries.error();
  std::vector<std::string> found;
  // A failed read is already reported by the EXPECT above. value_or turns it into an empty list
  // instead of an exception.
  for (const auto& e : entries.value_or(Json::array())) {
    found.push_back(e["unit"].get<std::string>() + "/" + e["korean"].get<std::string>() + "/" +
                    e["english"].get<std::string>() + "/" + e["answer"].get<std::string>());
  }
  return found;
}

void accept(const DataFolder& folder, const LearnerAnswer& answer, std::int64_t at = kNow) {
  const auto entry = accept_learner_answer(folder.root(), answer, at);
  ASSERT_TRUE(entry) << entry.error();
}

// The layout of review logs written before the learner's answers were kept: version 1, as an
// older copy of the program leaves it.
void write_version_one_log(const DataFolder& folder) {
  fs::create_directories(folder.root() / "data");
  // Creates the log with the version-1 tables, one sentence row and user_version 1, but no
  // learner_answers table.
  Database db(review_log_path(folder.root()), SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE);
  db.exec(
      "CREATE TABLE attempts (id INTEGER PRIMARY KEY, answered_at INTEGER NOT NULL, kind TEXT NOT "
      "NULL, unit TEXT NOT NULL, no INTEGER NOT NULL, ko TEXT NOT NULL, en TEXT NOT NULL, tries "
      "INTEGER NOT NULL, hint INTEGER NOT NULL, revealed INTEGER NOT NULL, typed TEXT NOT NULL "
      "CHECK (json_valid(typed)), rating INTEGER NOT NULL);"
      "CREATE TABLE sentences (id INTEGER PRIMARY KEY, unit TEXT NOT NULL, ko TEXT NOT NULL, en "
      "TEXT NOT NULL, no INTEGER NOT NULL, audio TEXT NOT NULL, card TEXT NOT NULL CHECK "
      "(json_valid(card)), due INTEGER NOT NULL, state INTEGER NOT NULL, attempts INTEGER NOT "
      "NULL, misses INTEGER NOT NULL, last_rating INTEGER NOT NULL, last_at INTEGER NOT NULL, "
      "UNIQUE (unit, ko, en));"
      "INSERT INTO sentences VALUES (1, 'Unit01', '하나', 'One.', 1, '', '{}', 5, 1, 1, 1, 1, 1);"
      "PRAGMA user_version = 1;");
}

int user_version(const DataFolder& folder) {
  // Opened read-only, so checking the version cannot change the log.
  Database db(review_log_path(folder.root()), SQLITE_OPEN_READONLY);
  return review_schema_version(db);
}

TEST(LearnerAnswers, KeptPerSentenceOnceEachAndRemovedOnRequest) {
  DataFolder folder;
  EXPECT_EQ(kept(folder), std::vector<std::string>{});
  EXPECT_FALSE(fs::exists(folder.root() / "data")) << "a read created the log";

  accept(folder,
         answer_to("Unit04", "가방을 잃어버렸어", "I've lost my bag.", "  I lost my bag. "));
  // Kept again, the answer stays once with the time it was first kept.
  const auto again = accept_learner_answer(
      folder.root(),
      answer_to("Unit04", "가방을 잃어버렸어", "I've lost my bag.", "I lost my bag."), kNow + 5);
  ASSERT_TRUE(again) << again.error();
  EXPECT_EQ(*again, Json::parse(R"({"unit": "Unit04", "korean": "가방을 잃어버렸어",
      "english": "I've lost my bag.", "answer": "I lost my bag.", "addedAt": 1797408000000})"));
  // Another sentence (any of unit, Korean or English differs) keeps answers of its own.
  accept(folder, answer_to("Unit04", "가방을 잃어버렸어", "I lost my bag.", "I lost my bag."),
         kNow + 1);
  accept(folder, answer_to("Unit05", "가방을 잃어버렸어", "I've lost my bag.", "My bag is lost."),
         kNow + 2);
  // Listed oldest first, by accept time: kNow, kNow + 1, kNow + 2.
  EXPECT_EQ(kept(folder), (std::vector<std::string>{
                              "Unit04/가방을 잃어버렸어/I've lost my bag./I lost my bag.",
                              "Unit04/가방을 잃어버렸어/I lost my bag./I lost my bag.",
                              "Unit05/가방을 잃어버렸어/I've lost my bag./My bag is lost."}));

  const auto removed = remove_learner_answer(
      folder.root(),
      answer_to("Unit04", "가방을 잃어버렸어", "I've lost my bag.", " I lost my bag."));
  ASSERT_TRUE(removed) << removed.error();
  EXPECT_EQ(*removed, Json::parse(R"({"removed": true})"));
  EXPECT_EQ(*remove_learner_answer(folder.root(), answer_to("Unit04", "가방을 잃어버렸어",
                                                            "I've lost my bag.", "I lost my bag.")),
            Json::parse(R"({"removed": false})"));
  EXPECT_EQ(kept(folder).size(), 2u);
}

TEST(LearnerAnswers, RefusesWhatCannotBeAnAnswerAndKeepsTheLogAsItWas) {
  DataFolder folder;
  accept(folder, answer_to("Unit01", "하나", "One.", "one"));
  // The blank answer includes a tab and an ideographic space, so whitespace beyond ASCII counts as
  // empty. A missing unit, Korean or English all give the same message.
  const std::pair<LearnerAnswer, std::string> cases[] = {
      {answer_to("Unit01", "하나", "One.", " \t\u3000"), "빈 답은 남길 수 없습니다."},
      {answer_to("Unit01", "하나", "One.", std::string(1001, 'a')),
       "답이 너무 깁니다. 1000자까지 남길 수 있습니다."},
      {answer_to("", "하나", "One.", "one"), "어느 문장의 답인지 알 수 없습니다."},
      {answer_to("Unit01", "", "One.", "one"), "어느 문장의 답인지 알 수 없습니다."},
      {answer_to("Unit01", "하나", "", "one"), "어느 문장의 답인지 알 수 없습니다."},
  };
  for (const auto& [answer, message] : cases) {
    const auto refused = accept_learner_answer(folder.root(), answer, kNow);
    ASSERT_FALSE(refused) << answer.answer;
    EXPECT_EQ(refused.error(), message);
  }
  // Exactly the longest answer, counted in characters rather than bytes, is kept.
  accept(folder, answer_to("Unit01", "하나", "One.", std::string(1000, 'a')));
  // 1000 Korean letters are 3000 bytes in UTF-8 but 1000 characters, so they are within the limit.
  std::string korean_letters;
  for (int i = 0; i < 1000; ++i) korean_letters += "가";
  accept(folder, answer_to("Unit01", "하나", "One.", korean_letters));
  // One short answer and the two longest ones make 3. None of the refused answers was written.
  EXPECT_EQ(kept(folder).size(), 3u);
}

// An older copy refuses a log whose version is above its own; the new table must not raise it.
TEST(LearnerAnswers, OlderLogGainsTheTableAndKeepsTheVersionOlderCopiesOpen) {
  DataFolder folder;
  write_version_one_log(folder);
  // A version-1 log with no answers table reads as no answers, not as an error.
  EXPECT_EQ(kept(folder), std::vector<std::string>{});
  accept(folder, answer_to("Unit01", "하나", "One.", "1."));
  EXPECT_EQ(user_version(folder), 1) << "copies that know only version 1 would refuse the log";
  // The hand-made sentence row is still read after the accept has added the table.
  const auto memory = testing::parsed(sentence_memory_text(folder.root(), "Unit01"));
  ASSERT_EQ(memory.size(), 1u);
  EXPECT_EQ(memory[0]["en"], "One.");

  // A log created afresh has the table as well, at the same version.
  DataFolder fresh;
  ASSERT_TRUE(record_reviews(fresh.root(), testing::one_missed_review("Unit01", "하나", "One.")));
  Database db(review_log_path(fresh.root()), SQLITE_OPEN_READONLY);
  // Counting rows in learner_answers yields a row only when the table exists.
  Statement table(db, "SELECT count(*) FROM learner_answers");
  EXPECT_TRUE(table.step());
  EXPECT_EQ(user_version(fresh), 1);
}

// A reset empties the study history and the review log's attempts, but the answers the learner
// taught the program are no record of progress: they stay, and the backup holds them too.
TEST(LearnerAnswers, SurviveTheResetOfTheReviewLog) {
  DataFolder folder;
  ASSERT_TRUE(record_reviews(folder.root(), testing::one_missed_review("Unit01", "하나", "One.")));
  accept(folder, answer_to("Unit01", "하나", "One.", "1."));
  // The result holds an optional backup path. Both levels must be set: the call succeeded and a
  // backup was made.
  const auto backup = back_up_and_clear_review_log(folder.root());
  ASSERT_TRUE(backup && *backup) << (backup ? "no backup" : backup.error());
  EXPECT_EQ(kept(folder), std::vector<std::string>{"Unit01/하나/One./1."});
  // The reset emptied the sentence memory, while the answer listed above stayed.
  EXPECT_EQ(testing::parsed(sentence_memory_text(folder.root(), "Unit01")), Json::array());
  // The backup is opened read-only and must hold the same answer.
  Database copy(**backup, SQLITE_OPEN_READONLY);
  Statement answers(copy, "SELECT answer FROM learner_answers");
  ASSERT_TRUE(answers.step());
  EXPECT_EQ(answers.text(0), "1.");
}

// open_path succeeds without acting and emit drops every event. That is all run_command needs
// here.
class FakeServices final : public HostServices {
 public:
  std::expected<void, std::string> open_path(const std::string&) override { return {}; }
  void emit(std::string_view, const Json&) override {}
};

TEST(LearnerAnswers, CommandsTakeTheSentenceAndTheAnswer) {
  DataFolder folder;
  FakeServices services;
  const HostState state{folder.root()};
  const Json args =
      Json::parse(R"({"unit": "Unit01", "korean": "하나", "english": "One.", "answer": "1."})");
  // The same args object serves accept_answer and, further down, remove_learner_answer.
  const auto accepted = run_command(state, services, "accept_answer", args);
  ASSERT_TRUE(accepted) << accepted.error();
  EXPECT_EQ((*accepted)["answer"], "1.");
  const auto listed = run_command_text(state, services, "get_learner_answers", nullptr);
  ASSERT_TRUE(listed) << listed.error();
  const auto entries = Json::parse(*listed);
  ASSERT_EQ(entries.size(), 1u);
  EXPECT_EQ(entries[0], *accepted);
  // The command path uses the real clock. This only checks that addedAt is later than ten 365-day
  // years before kNow, that is 315,360,000,000 ms.
  EXPECT_TRUE(entries[0]["addedAt"].get<std::int64_t>() > kNow - 1000LL * 86400 * 365 * 10);
  const auto removed = run_command(state, services, "remove_learner_answer", args);
  ASSERT_TRUE(removed) << removed.error();
  EXPECT_EQ(*removed, Json::parse(R"({"removed": true})"));

  // Each refusal gives Korean text and then English in parentheses. A missing key and a value of
  // the wrong type give different messages.
  const std::pair<const char*, const char*> bad[] = {
      {R"({"korean": "하나", "english": "One.", "answer": "1."})",
       "accept_answer 명령에 필요한 `unit` 인수가 없습니다 (command accept_answer missing "
       "required key unit)"},
      {R"({"unit": "Unit01", "korean": "하나", "english": "One.", "answer": 1})",
       "accept_answer 명령의 `answer` 인수가 올바르지 않습니다: 값의 종류가 맞지 않습니다 "
       "(invalid args `answer` for command `accept_answer`: invalid type: integer `1`, "
       "expected a string)"},
  };
  for (const auto& [given, message] : bad) {
    const auto refused = run_command(state, services, "accept_answer", Json::parse(given));
    ASSERT_FALSE(refused) << given;
    EXPECT_EQ(refused.error(), message);
  }
}

TEST(LearnerAnswers, ExportUsesTheLibrarysNumbersAndSetsVanishedSentencesApart) {
  DataFolder folder;
  // Unit02 comes first in the table of contents, and the export keeps that order. "둘" appears
  // twice in Unit01, but both of its answers go under number 2, its first position.
  folder.toc(R"({"Unit02": {"제목": "b"}, "Unit01": {"제목": "a"}})")
      .units(R"({"Unit01": [{"하나": "One."}, {"둘": "Two."}, {"둘": "Two."}],
                 "Unit02": [{"셋": "Three."}]})");
  accept(folder, answer_to("Unit01", "둘", "Two.", "2."), kNow);
  accept(folder, answer_to("Unit02", "셋", "Three.", "3."), kNow + 1);
  accept(folder, answer_to("Unit01", "하나", "One.", "1."), kNow + 2);
  accept(folder, answer_to("Unit01", "둘", "Two.", "Two!"), kNow + 3);
  // "넷" is not in units.json, so its answer goes to not_in_library and is left out of the count of
  // 4.
  accept(folder, answer_to("Unit01", "넷", "Four.", "4."), kNow + 4);  // edited away since
  const auto exported = export_accepted(folder.root());
  ASSERT_TRUE(exported) << exported.error();
  EXPECT_EQ(exported->units.dump(), R"({"Unit02":{"허용답안":{"1":["3."]}},)"
                                    R"("Unit01":{"허용답안":{"1":["1."],"2":["2.","Two!"]}}})");
  EXPECT_EQ(exported->answers, 4u);
  ASSERT_EQ(exported->not_in_library.size(), 1u);
  EXPECT_EQ(exported->not_in_library[0]["korean"], "넷");

  // A folder with no log exports an empty object and an empty array, not an error.
  DataFolder empty;
  const auto nothing = export_accepted(empty.root());
  ASSERT_TRUE(nothing) << nothing.error();
  EXPECT_EQ(nothing->units, Json::object());
  EXPECT_EQ(nothing->not_in_library, Json::array());
}

}  // namespace
}  // namespace tovek
