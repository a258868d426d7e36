/*
 * Tests the study-history store: a record's accuracy, duration and member text, then save_result,
 * get_history, load_status and reset_history on a temporary data folder. Saves append to the 학습결과
 * array in status.json while keeping every other member in its place. An unreadable file is copied
 * aside as status.corrupt-* and read as empty, but only while the data-folder lock is held.
 * reset_history backs up status.json and the SQLite review log before emptying them, and stops
 * with nothing changed when a backup fails or the log cannot be opened.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <thread>
#include <vector>

#include "common/data_folder_lock.h"
#include "common/json_style.h"
#include "history/history_store.h"
#include "reviews/review_log.h"
#include "reviews/sqlite_db.h"
#include "support/data_folder.h"
#include "support/review_fixture.h"

namespace tovek {
namespace {

namespace fs = std::filesystem;
using testing::DataFolder;

// Arguments in order: unit name, total questions, wrong answers, duration in seconds.
NewResult result(std::string unit, std::uint32_t total, std::uint32_t wrong, double secs) {
  return NewResult{std::move(unit), total, wrong, secs};
}

// Names in data/ that start with `prefix`.
std::vector<std::string> copies(const DataFolder& folder, std::string_view prefix) {
  std::vector<std::string> found;
  for (const auto& name : testing::listed_names(folder.root() / "data")) {
    if (name.starts_with(prefix)) found.push_back(name);
  }
  return found;
}

TEST(HistoryRecord, AccuracyIsRoundedFromItsBinaryValue) {
  struct Case {
    std::uint32_t total, wrong;
    const char* text;
  };
  // Accuracy is (total - wrong) / total as a percentage with two decimals; exact binary halves
  // round to the even digit, so 29/32 gives 90.625 and prints 90.62, 3/32 gives 9.375 and prints
  // 9.38; a zero total gives 100.00% with no misses, and misses at or above total give 0.00%.
  const Case cases[] = {
      {20, 3, "85.00%"}, {3, 1, "66.67%"},  {32, 3, "90.62%"}, {32, 29, "9.38%"},
      {32, 31, "3.12%"}, {64, 1, "98.44%"}, {0, 0, "100.00%"}, {0, 5, "0.00%"},
      {5, 9, "0.00%"},   {1, 0, "100.00%"}, {7, 7, "0.00%"},   {3, 2, "33.33%"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(accuracy_text(c.total, c.wrong), c.text) << c.total << "/" << c.wrong;
  }
}

TEST(HistoryRecord, DurationHasHoursMinutesSecondsAndSixFractionDigits) {
  struct Case {
    double seconds;
    const char* text;
  };
  // Seconds are rounded to microseconds before being split, so 59.9999999 carries into the next
  // minute; hours have no 24 cap and negative input prints as zero.
  const Case cases[] = {
      {0, "0:00:00.000000"},
      {3725.5, "1:02:05.500000"},
      {90000, "25:00:00.000000"},
      {-5, "0:00:00.000000"},
      {59.9999999, "0:01:00.000000"},  // rounds up into the next minute
      {0.25, "0:00:00.250000"},
      {61.0000004, "0:01:01.000000"},
      {1e30, "5124095576:01:49.551615"},  // beyond 64 bits of microseconds: saturates
  };
  for (const auto& c : cases) EXPECT_EQ(duration_text(c.seconds), c.text) << c.seconds;
}

TEST(HistoryRecord, HasSixStringMembersInOrderWithClampedMisses) {
  // The unit name keeps its spaces, all six values are strings in a fixed order, and misses are
  // clamped to the total: 5 wrong of 2 is stored as 2 with 0.00%.
  const auto record = study_record(result(" unit 1 ", 2, 5, 12.5), "2025-03-07 21:04:55");
  EXPECT_EQ(to_json_line(record),
            R"({"학습일":"2025-03-07 21:04:55","학습시간":"0:00:12.500000","유닛명":" unit 1 ",)"
            R"("총문제수":"2","틀린문제수":"2","정답률":"0.00%"})");
  EXPECT_EQ(study_record(result("Unit01", 0, 0, 0), "t")["틀린문제수"], "0");
}

TEST(HistoryStore, TwoSavesAreReturnedInOrderAndWrittenInTheStyle) {
  DataFolder folder;
  // An absent status.json reads as an empty history.
  EXPECT_EQ(get_history(folder.root()), Json::array());
  const auto first = save_result(folder.root(), result("Unit01", 20, 3, 65));
  const auto second = save_result(folder.root(), result("Unit02", 3, 1, 3725.5));
  ASSERT_TRUE(first && second);
  EXPECT_EQ(get_history(folder.root()), Json::array({*first, *second}));
  EXPECT_EQ((*second)["정답률"], "66.67%");

  // Rebuilds one record's expected text at array depth: six spaces before each member and four
  // before its braces.
  const auto record_text = [](const Json& r) {
    std::string text = "    {\n";
    bool more = false;
    for (const auto& [key, value] : r.items()) {
      text += (more ? ",\n" : "") + ("      \"" + key + "\": \"" + value.get<std::string>() + "\"");
      more = true;
    }
    return text + "\n    }";
  };
  EXPECT_EQ(folder.read("data/status.json"), "{\n  \"학습결과\": [\n" + record_text(*first) +
                                                 ",\n" + record_text(*second) + "\n  ]\n}");
  // The temporary file used during a save must be gone afterwards.
  EXPECT_FALSE(folder.exists("data/status.tmp"));
}

TEST(HistoryStore, SaveKeepsOtherMembersInPlace) {
  DataFolder folder;
  // The file opens with a byte-order mark and holds members of other types; a save must keep them
  // in order and append the new record after the existing entries.
  folder.status(
      "\xEF\xBB\xBF"
      R"({"a": 1.5, "학습결과": [{"old": true}, 7], "z": {"k": []}})");
  ASSERT_TRUE(save_result(folder.root(), result("Unit01", 1, 0, 1)));
  const auto document = Json::parse(folder.read("data/status.json"));
  // The dump shows a kept its value and place, and both old entries, even the non-object 7, still
  // precede the new record.
  EXPECT_TRUE(document.dump().starts_with(R"({"a":1.5,"학습결과":[{"old":true},7,{")"));
  EXPECT_EQ(document["학습결과"].size(), 3u);
  EXPECT_EQ(document["z"], Json::parse(R"({"k": []})"));
  EXPECT_EQ(folder.read("data/status.json").substr(0, 1), "{");  // the mark is not written back
}

TEST(HistoryStore, RecordsOfAnotherTypeAreReplacedInTheirPosition) {
  // For each non-array value, history reads as empty and a save puts a one-record array in the
  // same place between a and z.
  for (const char* value : {R"({"x": 1})", R"("text")", "null", "3"}) {
    DataFolder folder;
    folder.status(std::string(R"({"a": 1, "학습결과": )") + value + R"(, "z": 2})");
    EXPECT_EQ(get_history(folder.root()), Json::array()) << value;
    ASSERT_TRUE(save_result(folder.root(), result("Unit01", 1, 0, 1)));
    const auto document = load_status(folder.root());
    EXPECT_EQ(document.begin().key(), "a");
    EXPECT_EQ(document["학습결과"].size(), 1u) << value;
    EXPECT_EQ(std::next(document.begin(), 2).key(), "z");
  }
  DataFolder folder;
  folder.status(R"({"a": 1})");
  ASSERT_TRUE(save_result(folder.root(), result("Unit01", 1, 0, 1)));
  // A missing member is added after the existing ones.
  EXPECT_EQ(std::next(load_status(folder.root()).begin()).key(), "학습결과");  // added last
}

TEST(HistoryStore, UnreadableFileIsCopiedAsideAndTreatedAsEmpty) {
  // A top-level array, truncated text, an invalid UTF-8 byte inside a string, and a number beyond
  // double range.
  for (const std::string bytes :
       {"[1, 2]", "{\"학습결과\": [", "{\"a\": \"\xFF\"}", "{\"a\": 1e400}"}) {
    DataFolder folder;
    folder.status(bytes);
    EXPECT_EQ(get_history(folder.root()), Json::array());
    // Reading sets aside exactly one byte-for-byte copy but leaves status.json itself for the next
    // save to replace.
    const auto corrupt = copies(folder, "status.corrupt-");
    ASSERT_EQ(corrupt.size(), 1u);
    EXPECT_EQ(folder.read("data/" + corrupt[0]), bytes);
    EXPECT_EQ(folder.read("data/status.json"), bytes);  // left in place until the next write

    const auto saved = save_result(folder.root(), result("Unit01", 1, 0, 1));
    ASSERT_TRUE(saved);
    // After the save the file holds only the new record; none of the unreadable content survives
    // in it.
    EXPECT_EQ(load_status(folder.root()), Json({{"학습결과", Json::array({*saved})}}));
  }
}

// Setting the corrupt file aside is a write: it waits for the writer that holds the folder.
TEST(HistoryStore, CorruptFileIsSetAsideOnlyUnderTheDataFolderLock) {
  DataFolder folder;
  folder.status("[1, 2]");
  // The test holds the data-folder lock, so the reader must block before setting the file aside;
  // 200 ms later no copy may exist yet.
  auto held = DataFolderLock::acquire(folder.root());
  ASSERT_TRUE(held);
  Json history;
  std::thread reader([&] { history = get_history(folder.root()); });
  std::this_thread::sleep_for(std::chrono::milliseconds(200));
  EXPECT_TRUE(copies(folder, "status.corrupt-").empty());
  { const auto released = std::move(*held); }
  reader.join();
  EXPECT_EQ(history, Json::array());
  EXPECT_EQ(copies(folder, "status.corrupt-").size(), 1u);
}

TEST(HistoryStore, ResetBacksUpRecordsAndLeavesAnEmptyObject) {
  DataFolder folder;
  ASSERT_TRUE(save_result(folder.root(), result("Unit01", 2, 1, 3)));
  const auto before = folder.read("data/status.json");
  // The answer is the full path of the backup, whose bytes equal status.json before the reset;
  // status.json becomes an empty object.
  const auto backup = reset_history(folder.root());
  ASSERT_TRUE(backup);
  const auto names = copies(folder, "status.backup-");
  ASSERT_EQ(names.size(), 1u);
  EXPECT_EQ(*backup, folder.data_file(names[0]).string());
  EXPECT_EQ(folder.read("data/" + names[0]), before);
  EXPECT_EQ(folder.read("data/status.json"), "{}");
  EXPECT_EQ(get_history(folder.root()), Json::array());
}

TEST(HistoryStore, ResetWithoutRecordsMakesNoBackup) {
  // No file, an empty array beside other members, no array at all, and broken text each reset to
  // {} with a null answer and no backup.
  const char* documents[] = {nullptr, R"({"학습결과": [], "x": 1})", R"({"x": [1]})", "[broken"};
  for (const char* document : documents) {
    DataFolder folder;
    if (document) folder.status(document);
    const auto backup = reset_history(folder.root());
    ASSERT_TRUE(backup);
    EXPECT_TRUE(backup->is_null());
    EXPECT_EQ(folder.read("data/status.json"), "{}");
    EXPECT_TRUE(copies(folder, "status.backup-").empty());
  }
}

void record_one_review(const DataFolder& folder) {
  ASSERT_TRUE(record_reviews(folder.root(), testing::one_missed_review("Unit01", "하나", "One.")));
}

// The answer names status.json's copy when there is one, else the review log's, else null.
TEST(HistoryStore, ResetBacksUpAndEmptiesTheReviewLogToo) {
  struct Case {
    bool records;
    bool reviews;
    const char* answer_prefix;  // nullptr: null
  };
  const Case cases[] = {{true, true, "status.backup-"},
                        {false, true, "reviews.backup-"},
                        {true, false, "status.backup-"},
                        {false, false, nullptr}};
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.records) + std::to_string(c.reviews));
    DataFolder folder;
    record_one_review(folder);
    // To get a log with no reviews, an earlier reset empties it and its review copy is deleted, so
    // only this reset's copies are counted below.
    if (!c.reviews) {
      // A log emptied by an earlier reset holds nothing worth a copy.
      ASSERT_TRUE(reset_history(folder.root()));
      for (const auto& name : copies(folder, "reviews.backup-")) fs::remove(folder.data_file(name));
    }
    if (c.records) {
      ASSERT_TRUE(save_result(folder.root(), result("Unit01", 2, 1, 3)));
    }

    const auto answer = reset_history(folder.root());
    ASSERT_TRUE(answer) << answer.error();
    const auto review_copies = copies(folder, "reviews.backup-");
    // A log with rows gets exactly one copy; an empty one gets none.
    ASSERT_EQ(review_copies.size(), c.reviews ? 1u : 0u);
    if (c.answer_prefix == nullptr) {
      EXPECT_TRUE(answer->is_null());
    } else {
      const auto named = fs::path(answer->get<std::string>());
      EXPECT_EQ(named.parent_path(), folder.data_file("").parent_path());
      EXPECT_TRUE(named.filename().string().starts_with(c.answer_prefix)) << named;
    }
    if (c.reviews) {
      // The copy is a SQLite file that keeps the one attempt and its sentence, while the live log
      // afterwards answers both queries with empty arrays.
      EXPECT_TRUE(review_copies[0].ends_with(".sqlite3"));
      Database copy(folder.data_file(review_copies[0]), SQLITE_OPEN_READONLY);
      Statement rows(copy, "SELECT (SELECT count(*) FROM attempts), (SELECT ko FROM sentences)");
      ASSERT_TRUE(rows.step());
      EXPECT_EQ(rows.integer(0), 1);
      EXPECT_EQ(rows.text(1), "하나");
      EXPECT_EQ(testing::parsed(missed_sentences_text(folder.root(), 0)), Json::array());
      EXPECT_EQ(testing::parsed(sentence_memory_text(folder.root(), "Unit01")), Json::array());
    }
  }
}

// A log the program cannot use stops the reset before anything is emptied.
TEST(HistoryStore, ResetStopsAtAReviewLogOfANewerProgram) {
  DataFolder folder;
  ASSERT_TRUE(save_result(folder.root(), result("Unit01", 2, 1, 3)));
  const auto status = folder.read("data/status.json");
  {
    // user_version 9 marks a log laid out by a newer program; closing this block closes the
    // connection before the reset opens the file.
    Database db(review_log_path(folder.root()), SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE);
    db.exec("PRAGMA user_version = 9");
  }
  const auto log = folder.read("data/reviews.sqlite3");

  const auto answer = reset_history(folder.root());
  // The reset fails with the open error and both files keep their bytes, even though status.json
  // held records it could have backed up.
  ASSERT_FALSE(answer);
  EXPECT_TRUE(answer.error().starts_with("복습 기록을 열 수 없습니다: ")) << answer.error();
  EXPECT_EQ(folder.read("data/status.json"), status);
  EXPECT_EQ(folder.read("data/reviews.sqlite3"), log);
}

TEST(HistoryStore, WriteFailureIsReportedAndKeepsTheFile) {
  DataFolder folder;
  // A plain file named data blocks the folder, so saving and resetting both fail and the file
  // keeps its text.
  folder.file("data", "a plain file where the folder belongs");
  const auto saved = save_result(folder.root(), result("Unit01", 1, 0, 1));
  ASSERT_FALSE(saved);
  EXPECT_TRUE(saved.error().starts_with("학습 기록을 저장하지 못했습니다: ")) << saved.error();
  EXPECT_FALSE(reset_history(folder.root()));
  EXPECT_EQ(folder.read("data"), "a plain file where the folder belongs");
}

TEST(HistoryStore, UnreadableFileThatCannotBeCopiedIsNeverOverwritten) {
  DataFolder folder;
  // A directory at status.json can be neither read nor copied aside: the save fails, the reset
  // fails with the backup-failure message, and history still reads as empty.
  fs::create_directories(folder.data_file("status.json") / "keep");  // unreadable as a file
  const auto saved = save_result(folder.root(), result("Unit01", 1, 0, 1));
  ASSERT_FALSE(saved);
  EXPECT_TRUE(saved.error().starts_with("학습 기록을 저장하지 못했습니다: ")) << saved.error();
  const auto reset = reset_history(folder.root());
  ASSERT_FALSE(reset);
  EXPECT_TRUE(reset.error().starts_with("백업에 실패해 초기화를 중단했습니다: ")) << reset.error();
  EXPECT_TRUE(folder.exists("data/status.json/keep"));
  EXPECT_EQ(get_history(folder.root()), Json::array());
}

TEST(HistoryStore, OverlappingSavesLoseNoRecord) {
  DataFolder folder;
  std::vector<std::thread> threads;
  for (int t = 0; t < 4; ++t) {
    // Four threads in one process each save ten results; all 40 must appear, so saves within a
    // process must not overwrite each other's read-modify-write.
    threads.emplace_back([&folder, t] {
      for (int i = 0; i < 10; ++i) {
        EXPECT_TRUE(save_result(folder.root(), result("Unit0" + std::to_string(t), 1, 0, i)));
      }
    });
  }
  for (auto& thread : threads) thread.join();
  EXPECT_EQ(get_history(folder.root()).size(), 40u);
}

}  // namespace
}  // namespace tovek
