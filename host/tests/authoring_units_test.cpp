#include <gtest/gtest.h>

#include "authoring/make_archive.h"
#include "authoring/speech.h"
#include "authoring/unit_archive.h"
#include "import/archive_check.h"
#include "import/import_archive.h"
#include "lib/commands.h"
#include "library/read_json_object.h"
#include "support/data_folder.h"
#include "support/zip_builder.h"

namespace tovek {
namespace {

namespace fs = std::filesystem;
using testing::DataFolder;
using testing::read_file;
using testing::TempDir;
using testing::write_file;

class EventLog final : public HostServices {
 public:
  // Opening a path does nothing and always succeeds.
  std::expected<void, std::string> open_path(const std::string&) override { return {}; }
  void emit(std::string_view event, const Json& payload) override {
    // Only save progress payloads are kept, in the order they arrive.
    if (event == "unit-save-progress") progress.push_back(payload);
  }
  std::vector<Json> progress;
};

// Each row's third string becomes the sentence's single answer; an empty one gives no answers.
Json draft(std::string key, std::vector<std::array<std::string, 3>> rows) {
  Json sentences = Json::array();
  for (const auto& [ko, en, answer] : rows) {
    Json answers = answer.empty() ? Json::array() : Json::array({answer});
    sentences.push_back({{"ko", ko}, {"en", en}, {"answers", answers}});
  }
  return {{"draft",
           {{"key", key},
            {"title", "아침 습관"},
            {"point", "현재시제: 습관"},
            {"video", ""},
            {"sentences", sentences}}}};
}

Json content_member(const fs::path& file, const std::string& key) {
  auto object = read_json_object(file);
  EXPECT_TRUE(object) << object.error();
  // A failed read is reported, and an empty Json takes its place so the comparisons fail instead
  // of reading through a bad value.
  return object ? (*object)[key] : Json();
}

class MadeUnits : public ::testing::Test {
 protected:
  CommandResult run(std::string_view name, const Json& args) {
    // Every command gets a fresh HostState on the same root. services_ collects its events.
    return run_command(HostState{folder_.root()}, services_, name, args);
  }
  DataFolder folder_;
  EventLog services_;
  TempDir out_;
};

// The first save records all three sentences and its last progress event has done equal to total.
// The bracketed answer lands under 답안패턴 and the plain one under 허용답안. Sentence 3 has no answers
// and appears in neither.
TEST_F(MadeUnits, SaveRecordsOnlyChangedEnglishAndExportImportsIdentically) {
  auto first = run("save_unit", draft("", {{{"저는 걸어요.", "I walk.", "[I|We] walk."},
                                            {"저는 뛰어요.", "I run.", "I jog."},
                                            {"저는 자요.", "I sleep.", ""}}}));
  ASSERT_TRUE(first) << first.error();
  EXPECT_EQ((*first)["unit"], "Unit01");
  EXPECT_EQ((*first)["recorded"], 3);
  ASSERT_FALSE(services_.progress.empty());
  EXPECT_EQ(services_.progress.back(), (Json{{"done", 5}, {"total", 5}}));
  const auto walk = folder_.read("mp3/Unit01_1.mp3");
  const auto sleep = folder_.read("mp3/Unit01_3.mp3");

  const Json toc = content_member(folder_.data_file("toc.json"), "Unit01");
  EXPECT_EQ(toc, Json::parse(R"({"제목": "아침 습관", "강의영상": "",
      "허용답안": {"2": ["I jog."]}, "답안패턴": {"1": ["[I|We] walk."]}, "문법포인트": "현재시제: 습관", "직접만든유닛": true})"));

  // The learner rewrites sentence 2 and puts a new one first: one new recording, two kept.
  auto second = run("save_unit", draft("Unit01", {{{"저는 앉아요.", "I sit.", ""},
                                                   {"저는 걸어요.", "I walk.", ""},
                                                   {"저는 달려요.", "I sprint.", ""},
                                                   {"저는 자요.", "I sleep.", ""}}}));
  ASSERT_TRUE(second) << second.error();
  EXPECT_EQ((*second)["recorded"], 2);
  EXPECT_EQ((*second)["reused"], 2);
  EXPECT_EQ(folder_.read("mp3/Unit01_2.mp3"), walk);
  EXPECT_EQ(folder_.read("mp3/Unit01_4.mp3"), sleep);

  const fs::path exported = out_.path() / "mine.zip";
  auto result =
      run("export_units", {{"export", {{"units", {"Unit01"}}, {"path", exported.string()}}}});
  ASSERT_TRUE(result) << result.error();
  // The export holds the one unit, its four recordings and its sheet image.
  EXPECT_EQ(*result, (Json{{"units", 1}, {"audio", 4}, {"images", 1}, {"path", exported}}));

  DataFolder fresh;
  auto report = check_archive(fresh.root(), exported);
  ASSERT_TRUE(report) << report.error();
  EXPECT_TRUE((*report)["clean"].get<bool>()) << report->dump();
  ASSERT_TRUE(import_archive(fresh.root(), exported, {}));
  for (const char* file : {"toc.json", "units.json"}) {
    EXPECT_EQ(content_member(fresh.data_file(file), "Unit01"),
              content_member(folder_.data_file(file), "Unit01"))
        << file;
  }
  for (std::string media : {"images/Unit01.png", "mp3/Unit01_1.mp3", "mp3/Unit01_4.mp3"}) {
    EXPECT_EQ(fresh.read(media), folder_.read(media)) << media;
  }
}

// The draft with the fair answers of sentence `number` replaced.
Json with_answers(Json args, std::size_t number, std::vector<std::string> answers) {
  // `number` counts from 1, and the new list replaces any answers the row had.
  args["draft"]["sentences"][number - 1]["answers"] = std::move(answers);
  return args;
}

// Unit05 has no 직접만든유닛 mark, so saving it is refused with advice to copy it. Unit06 is marked, so
// only its pattern fails. Every case must fail before any progress event, leaving the table of
// contents unchanged and no mp3 folder.
TEST_F(MadeUnits, ShippedUnitsAreNotEditedInPlaceAndBadDraftsChangeNothing) {
  folder_
      .toc(R"({"Unit05": {"제목": "여행", "강의영상": ""},
               "Unit06": {"제목": "내 유닛", "강의영상": "", "직접만든유닛": true}})")
      .units(R"({"Unit05": [{"가요.": "Go."}], "Unit06": [{"와요.": "Come."}]})");
  const auto toc_before = folder_.read("data/toc.json");
  const auto two_rows = draft("", {{{"가요.", "Go.", ""}, {"와요.", "Come.", ""}}});
  auto long_point = two_rows;
  long_point["draft"]["point"] = std::string(200, 'p');
  struct Case {
    Json args;
    std::string message_part;
  };
  const Case cases[] = {
      {draft("Unit05", {{{"가요.", "Let's go.", ""}}}), "복사해서 편집"},
      {draft("", {{{"가요.", "", ""}}}), "1번째 줄: 영어 문장이 없습니다."},
      {draft("", {{{"가요.", "Go.", ""}, {"가요.", "Go.", ""}}}), "2번째 줄: 같은 한국어"},
      {{{"draft", {{"title", ""}, {"sentences", Json::array()}}}}, "제목"},
      {long_point, "문법 포인트가 개요 그림의 한 줄에 들어가지 않습니다."},
      // Malformed patterns in check_archive's words: the pattern counted among the sentence's
      // patterns only, the position in characters of that pattern.
      {with_answers(two_rows, 2, {"Come here.", "(Please) come.", "Come [here|there"}),
       "답안 패턴이 올바르지 않습니다: 새 유닛 2번 2번째 패턴 6번째 글자 (괄호 짝이 맞지 않음)"},
      {with_answers(draft("Unit06", {{{"와요.", "Come.", ""}}}), 1, {"Come | here."}),
       "답안 패턴이 올바르지 않습니다: Unit06 1번 1번째 패턴 6번째 글자 (괄호 밖의 |)"},
  };
  for (const auto& c : cases) {
    services_.progress.clear();
    auto saved = run("save_unit", c.args);
    ASSERT_FALSE(saved) << c.message_part;
    EXPECT_NE(saved.error().find(c.message_part), std::string::npos) << saved.error();
    EXPECT_EQ(services_.progress, std::vector<Json>()) << "refused before the first recording";
  }
  EXPECT_EQ(folder_.read("data/toc.json"), toc_before);
  EXPECT_FALSE(folder_.exists("mp3"));
}

// Unit07 is already taken, so the new unit becomes Unit08. The quoted English keeps its comma, and
// the third column becomes an answer.
TEST_F(MadeUnits, MakeArchiveFromACp949TableTakesTheNextFreeKeyAndChecksClean) {
  folder_.toc(R"({"Unit07": {"제목": "여행", "강의영상": ""}})")
      .units(R"({"Unit07": [{"가요.": "Go."}]})");
  // "한국어,영어" and "저는 커피를 마셔요." as Korean Excel saves them.
  write_file(out_.path() / "lesson.csv",
             "\xC7\xD1\xB1\xB9\xBE\xEE,\xBF\xB5\xBE\xEE\r\n"
             "\xC0\xFA\xB4\xC2 \xC4\xBF\xC7\xC7\xB8\xA6 \xB8\xB6\xBC\xC5\xBF\xE4.,"
             "\"I drink coffee, every day.\",I have coffee every day.\r\n");
  const fs::path archive = out_.path() / "lesson.zip";
  auto made = make_archive(folder_.root(),
                           {{"source", (out_.path() / "lesson.csv").string()},
                            {"path", archive.string()},
                            {"title", "아침 습관"}},
                           {});
  ASSERT_TRUE(made) << made.error();
  EXPECT_EQ((*made)["unit"], "Unit08");
  EXPECT_EQ((*made)["sentences"], 1);
  EXPECT_EQ((*made)["missingAudio"], Json::array());
  auto report = check_archive(folder_.root(), archive);
  ASSERT_TRUE(report) << report.error();
  EXPECT_TRUE((*report)["clean"].get<bool>()) << report->dump();
  EXPECT_FALSE(make_archive(folder_.root(),
                            {{"source", (out_.path() / "missing.csv").string()},
                             {"path", archive.string()},
                             {"title", "x"}},
                            {}));

  // The stray ")" in "(Let's|We) go)" is the pattern's fourteenth character. The pattern counts as
  // the first because "Let's go." is a plain answer.
  write_file(out_.path() / "patterns.tsv", "가요.\tGo.\tLet's go.\t(Let's|We) go)\n");
  const fs::path refused = out_.path() / "refused.zip";
  auto bad = make_archive(folder_.root(),
                          {{"source", (out_.path() / "patterns.tsv").string()},
                           {"path", refused.string()},
                           {"title", "x"}},
                          {});
  ASSERT_FALSE(bad);
  EXPECT_EQ(
      bad.error(),
      "답안 패턴이 올바르지 않습니다: Unit08 1번 1번째 패턴 14번째 글자 (괄호 짝이 맞지 않음)");
  // A refused table leaves no archive behind.
  EXPECT_FALSE(fs::exists(refused));
}

// Stands for another writer (tovek-cli import_data) that brings its unit in while a new unit
// is being recorded: it imports as soon as the save reports its first step.
class ImportWhileRecording final : public HostServices {
 public:
  ImportWhileRecording(fs::path data_dir, fs::path archive)
      : data_dir_(std::move(data_dir)), archive_(std::move(archive)) {}
  std::expected<void, std::string> open_path(const std::string&) override { return {}; }
  // Imports once only, on the first progress event, which comes while the save is still under way.
  void emit(std::string_view event, const Json&) override {
    if (event != "unit-save-progress" || imported_) return;
    imported_ = true;
    auto summary = import_archive(data_dir_, archive_, {});
    EXPECT_TRUE(summary) << summary.error();
  }

 private:
  fs::path data_dir_, archive_;
  bool imported_ = false;
};

// The other writer takes Unit01 during the save. The new unit moves to Unit02, and the other
// writer's Unit01 keeps its title.
TEST(MadeUnitKeys, ANewUnitTakesNoKeyAnotherWriterTookWhileItWasRecorded) {
  DataFolder folder;
  TempDir out;
  const fs::path other = out.path() / "other.zip";
  testing::write_zip(other, {{"data/toc.json", R"({"Unit01": {"제목": "여행", "강의영상": ""}})"},
                             {"data/units.json", R"({"Unit01": [{"가요.": "Go."}]})"}});
  ImportWhileRecording services(folder.root(), other);
  auto saved = run_command(HostState{folder.root()}, services, "save_unit",
                           draft("", {{{"걸어요.", "I walk.", ""}}}));
  ASSERT_TRUE(saved) << saved.error();
  EXPECT_EQ((*saved)["unit"], "Unit02");
  EXPECT_EQ(content_member(folder.data_file("toc.json"), "Unit01")["제목"], "여행");
  EXPECT_EQ(content_member(folder.data_file("units.json"), "Unit02"),
            Json::parse(R"([{"걸어요.": "I walk."}])"));
}

TEST(UnitArchive, AStoppedWriteLeavesTheTargetAsItWas) {
  TempDir out;
  const fs::path target = out.path() / "unit.zip";
  write_file(target, "earlier archive");
  std::stop_source stop;
  // The stop is requested before writing starts, so the write fails with the cancel message and
  // the earlier bytes stay in place.
  stop.request_stop();
  UnitDraft unit{"Unit20", "제목", "", "", "", {{"가요.", "Let's go.", {}}}};
  auto written = write_unit_archive({unit, true, {}, {}, stop.get_token()}, target);
  ASSERT_FALSE(written);
  EXPECT_EQ(written.error(), kRecordingCancelled);
  EXPECT_EQ(read_file(target), "earlier archive");
}

}  // namespace
}  // namespace tovek
