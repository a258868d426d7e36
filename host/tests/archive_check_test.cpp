/*
 * Tests check_archive, which reads a zip against a data folder and reports as JSON what
 * import_archive would do, without touching the folder. The fixture snapshots the folder, runs the
 * check, compares the snapshot again, then imports the same zip. That lets each report's "import"
 * member be compared with the real ImportSummary through to_json. Other tests cover the findings
 * lists, the Korean text from archive_check_summary, and failures that must carry the import's own
 * message. Last comes check_accepted_answers used on its own.
 */
#include "import/archive_check.h"

#include <gtest/gtest.h>

#include <map>
#include <vector>

#include "import/accepted_answers_check.h"
#include "import/archive_check_summary.h"
#include "import/import_archive.h"
#include "support/data_folder.h"
#include "support/zip_builder.h"

namespace tovek {
namespace {

namespace fs = std::filesystem;
using testing::DataFolder;
using testing::folder_entry;
using testing::read_file;
using testing::ZipEntry;

// Every file under `root` with its bytes and time: checking must leave the folder as it was.
std::map<std::string, std::pair<std::string, fs::file_time_type>> snapshot(const fs::path& root) {
  // Keyed by path relative to the root, so two snapshots of the same folder compare equal.
  // Directories get empty contents but keep their write time.
  std::map<std::string, std::pair<std::string, fs::file_time_type>> files;
  for (const auto& entry : fs::recursive_directory_iterator(root)) {
    files[fs::relative(entry.path(), root).string()] = {
        entry.is_regular_file() ? read_file(entry.path()) : "", entry.last_write_time()};
  }
  return files;
}

class ArchiveCheckTest : public ::testing::Test {
 protected:
  // Each call writes one more archive through archives_ and returns its path.
  fs::path archive(const std::vector<ZipEntry>& entries) { return archives_.write(entries); }

  // Checks, makes sure nothing changed, then imports to compare with what really happens.
  std::expected<Json, std::string> check_then_import(const fs::path& zip) {
    // The snapshot must come before the check and the import after it. Importing first would make
    // the check report on the already imported folder.
    const auto before = snapshot(folder.root());
    auto report = check_archive(folder.root(), zip);
    EXPECT_EQ(snapshot(folder.root()), before) << "checking changed the data folder";
    // Kept in the fixture so a test can compare the report's predicted summary with what the
    // import really did.
    imported = import_archive(folder.root(), zip, nullptr);
    return report;
  }

  // The data folder each test fills through toc, units, audio and image before checking.
  DataFolder folder;
  std::expected<ImportSummary, std::string> imported;

 private:
  testing::ArchiveFolder archives_;
};

// The archive sits under a single top folder "pack/". Unit01 is changed (new title, one more
// sentence), Unit05 is untouched, and Unit02 is added. The counts follow: one unit added, one
// updated, one image (Unit02.jpg), and two recordings (Unit01_2 and unit2_1.MP3, the latter read
// as Unit02's first sentence). Unit01_1 is left out because its bytes match the disk.
TEST_F(ArchiveCheckTest, ReportsWhatTheImportDoesInTheFolderAsItIs) {
  folder.toc(R"({"unit 1": {"제목": "인사"}, "Unit05": {"제목": "그대로"}})")
      .units(R"({"Unit01": [{"안녕": "Hi."}], "Unit05": [{"네": "Yes."}]})")
      .audio("Unit01_1.mp3", "hi")
      .image("Unit01.png");
  const auto zip = archive({
      {"pack/data/toc.json",
       R"({"Unit01": {"제목": "인사말"}, "Unit05": {"제목": "그대로"}, "Unit02": {"제목": "가족"}})"},
      {"pack/data/units.json", R"({"Unit01": [{"안녕": "Hi."}, {"잘 가": "Bye."}],
                                   "Unit02": [{"엄마": "Mom."}]})"},
      {"pack/images/Unit02.jpg", "sheet"},
      {"pack/mp3/Unit01_1.mp3", "hi"},  // the same bytes as on disk: not written again
      {"pack/mp3/Unit01_2.mp3", "bye", true},
      {"pack/mp3/unit2_1.MP3", "mom"},
  });

  const auto report = check_then_import(zip);
  ASSERT_TRUE(report) << report.error();
  ASSERT_TRUE(imported) << imported.error();
  EXPECT_EQ((*report)["import"], to_json(*imported));
  EXPECT_EQ((*report)["import"], Json::parse(R"({"unitsAdded": 1, "unitsUpdated": 1, "images": 1,
                                                 "audio": 2, "skipped": 0})"));
  // Unit05 lacks a recording for its only sentence and has no image, so missingAudio is [1] and
  // image is false.
  EXPECT_EQ((*report)["units"], Json::parse(R"([
      {"id": "Unit01", "change": "changed", "sentences": 2, "missingAudio": [], "image": true},
      {"id": "Unit05", "change": "unchanged", "sentences": 1, "missingAudio": [1], "image": false},
      {"id": "Unit02", "change": "added", "sentences": 1, "missingAudio": [], "image": true}])"));
  // 2 + 1 + 1 sentences across Unit01, Unit05 and Unit02.
  EXPECT_EQ((*report)["sentenceCount"], 4);
  EXPECT_FALSE((*report)["clean"]);  // Unit05 has neither a recording nor a picture

  // After the import the same archive changes nothing.
  const auto again = check_archive(folder.root(), zip);
  ASSERT_TRUE(again) << again.error();
  // After importing, checking the same zip predicts zero of every count and each unit unchanged.
  EXPECT_EQ((*again)["import"], to_json(ImportSummary{0, 0, 0, 0, 0}));
  for (const auto& unit : (*again)["units"]) EXPECT_EQ(unit["change"], "unchanged");
}

// Entries at the archive's top level with no wrapping folder. The bare "images/" directory entry
// is not reported, so the report stays clean.
TEST_F(ArchiveCheckTest, CompleteArchiveIsClean) {
  const auto report = check_then_import(archive({
      {"data/toc.json", R"({"Unit01": {"제목": "인사", "허용답안": {"1": ["Hello."]}}})"},
      {"data/units.json", R"({"Unit01": [{"안녕": "Hi."}]})"},
      folder_entry("images/"),
      {"images/Unit01.png", "sheet"},
      {"mp3/Unit01_1.mp3", "hi"},
  }));
  ASSERT_TRUE(report) << report.error();
  EXPECT_TRUE((*report)["clean"]) << report->dump(2);
  EXPECT_EQ((*report)["import"], to_json(*imported));
  // The summary names one unit, one new and none changed, and one sentence, then the no-problem
  // line.
  const auto summary = archive_check_summary(*report);
  EXPECT_NE(summary.find("유닛 1개 (새 유닛 1, 바뀌는 유닛 0), 문장 1개"), std::string::npos);
  EXPECT_NE(summary.find("문제 없음"), std::string::npos);
}

// Entry by entry: cover.png names no unit, readme.txt sits at the root, the __MACOSX and "._"
// files are macOS leftovers, and "x/../" climbs out of its folder. Unit09.png matches no unit and
// Unit01_5 matches no sentence, since Unit01 has two. Unit1_1 and Unit01_1 land on one target, as
// do data/units.json and Data/UNITS.json. "unit1" and "Unit01" are one key. Unit03 has no
// sentences and no picture.
TEST_F(ArchiveCheckTest, ReportsEveryKindOfFinding) {
  folder.toc("not json");  // the import copies it aside and starts afresh
  // Here "01" and the string value "2" count as malformed, and "3" names a sentence Unit01 does
  // not have.
  const auto answers = R"({"1": ["Hi there."], "3": ["Hey."], "01": ["Yo."], "2": "Bye!"})";
  const auto report = check_then_import(archive({
      {"data/toc.json",
       std::string(R"({"unit1": {"제목": "A"}, "Unit01": {"제목": "B", "허용답안": )") + answers +
           R"(}, "Unit03": {"제목": "C", "허용답안": ["Hi."]}})"},
      {"data/units.json", R"({"Unit01": [{"안녕": "Hi."}, {"잘 가": "Bye."}], "Unit03": []})"},
      {"images/Unit01.png", "sheet"},
      {"images/Unit09.png", "sheet of nothing"},
      {"images/cover.png", "cover"},
      {"mp3/Unit01_1.mp3", "hi"},
      {"mp3/Unit1_1.mp3", "hi again"},
      {"mp3/Unit01_2 2.mp3", "bye"},  // a numbered copy stands in for the missing plain file
      {"mp3/Unit01_5.mp3", "nothing"},
      {"readme.txt", "notes"},
      {"__MACOSX/data/._toc.json", "resource fork"},
      {"images/._Unit01.png", "resource fork"},
      {"x/../images/Unit02.png", "escape"},
      {"data/notes.json", "{}"},
      {"mp3/intro.mp3", "intro"},
      {"docs/guide.txt", "guide"},
      {"Data/UNITS.json", R"({"Unit01": [{"안녕": "Hi."}, {"잘 가": "Bye."}], "Unit03": []})"},
  }));
  ASSERT_TRUE(report) << report.error();
  ASSERT_TRUE(imported) << imported.error();
  EXPECT_EQ((*report)["import"], to_json(*imported));
  EXPECT_FALSE((*report)["clean"]);
  // With the unreadable table of contents set aside, neither unit exists yet, so both count as
  // added. "unit1" is folded into Unit01 and reported under duplicateKeys.
  EXPECT_EQ((*report)["units"], Json::parse(R"([
      {"id": "Unit01", "change": "added", "sentences": 2, "missingAudio": [], "image": true},
      {"id": "Unit03", "change": "added", "sentences": 0, "missingAudio": [], "image": false}])"));
  EXPECT_EQ((*report)["skipped"], Json::parse(R"([
      {"name": "images/cover.png", "reason": "imageNameWithoutUnit"},
      {"name": "readme.txt", "reason": "rootFile"},
      {"name": "__MACOSX/data/._toc.json", "reason": "macosFolder"},
      {"name": "images/._Unit01.png", "reason": "appleDouble"},
      {"name": "x/../images/Unit02.png", "reason": "parentFolder"},
      {"name": "data/notes.json", "reason": "otherDataFile"},
      {"name": "mp3/intro.mp3", "reason": "audioNameWithoutSentence"},
      {"name": "docs/guide.txt", "reason": "unknownFolder"}])"));
  // The numbered copy "Unit01_2 2.mp3" fills sentence 2, so Unit01 misses no audio and only
  // sentence 5's file is unmatched.
  EXPECT_EQ((*report)["unmatchedAudio"], Json::parse(R"(["mp3/Unit01_5.mp3"])"));
  EXPECT_EQ((*report)["unmatchedImages"], Json::parse(R"(["images/Unit09.png"])"));
  EXPECT_EQ((*report)["acceptedAnswers"], Json::parse(R"([
      {"unit": "Unit01", "sentence": "3", "problem": "noSentence"},
      {"unit": "Unit01", "sentence": "01", "problem": "malformed"},
      {"unit": "Unit01", "sentence": "2", "problem": "malformed"},
      {"unit": "Unit03", "sentence": null, "problem": "malformed"}])"));
  EXPECT_EQ((*report)["duplicateKeys"], Json::parse(R"([
      {"file": "toc.json", "key": "Unit01", "names": ["unit1", "Unit01"]}])"));
  EXPECT_EQ((*report)["sameTarget"], Json::parse(R"([
      {"target": "data/units.json", "names": ["data/units.json", "Data/UNITS.json"]},
      {"target": "mp3/Unit01_1.mp3", "names": ["mp3/Unit01_1.mp3", "mp3/Unit1_1.mp3"]}])"));
  // The unreadable data/toc.json on disk is the one entry set aside.
  ASSERT_EQ((*report)["setAside"].size(), 1u);
  EXPECT_EQ((*report)["setAside"][0]["file"], "data/toc.json");

  const auto summary = archive_check_summary(*report);
  // Each summary line gives its count, then the first items with their reasons in Korean.
  for (const char* line : {"건너뛰는 항목 8건: images/cover.png (이름에 유닛 번호가 없음), "
                           "readme.txt (폴더 밖의 파일)",
                           "문장을 가리키지 않는 녹음 1건: mp3/Unit01_5.mp3",
                           "허용답안 문제 4건: Unit01 3번 (그런 문장 없음)",
                           "문장이 없는 유닛 1건: Unit03", "개요 그림이 없는 유닛 1건: Unit03"}) {
    EXPECT_NE(summary.find(line), std::string::npos) << line << " not in\n" << summary;
  }
}

// Only skipped entries are listed, in archive order; the data file itself is not one of them. The
// import summary's skipped count matches the list's length.
TEST_F(ArchiveCheckTest, SkippedEntriesCarryTheirReasonInArchiveOrder) {
  const auto report = check_archive(folder.root(), archive({
                                                       {"readme.txt", "notes"},
                                                       {"data/units.json", "{}"},
                                                       {"docs/guide.txt", "guide"},
                                                   }));
  ASSERT_TRUE(report) << report.error();
  EXPECT_EQ((*report)["skipped"], Json::parse(R"([{"name": "readme.txt", "reason": "rootFile"},
      {"name": "docs/guide.txt", "reason": "unknownFolder"}])"));
  EXPECT_EQ((*report)["import"]["skipped"], 2);
}

// Whatever stops the import stops the check with the same words, and neither leaves a trace.
TEST_F(ArchiveCheckTest, FailsWithTheImportsOwnMessage) {
  // Each archive is refused by import_archive. The name of its last entry labels the failing case
  // in the assertions below.
  const std::vector<std::vector<ZipEntry>> archives = {
      {{"toc.json", "{}"}, {"units.json", "{}"}},
      {{"data/toc.json", "[1, 2]"}},
      {{"data/toc.json", "{}"}, {"mp3/Unit01_1.mp3", "hi", true, false, true}},
      {{"data/toc.json", "{}"}, {"docs/secret.txt", "x", false, true}},
  };
  for (const auto& entries : archives) {
    const auto zip = archive(entries);
    const auto report = check_then_import(zip);
    ASSERT_FALSE(report) << entries.back().name;
    ASSERT_FALSE(imported) << entries.back().name;
    // The check must fail with exactly the import's message, and check_then_import has already
    // made sure the folder is unchanged.
    EXPECT_EQ(report.error(), imported.error());
  }
  // A file that is not a zip gets the fixed Korean message.
  const auto not_zip = folder.root() / "not.zip";
  testing::write_not_a_zip(not_zip);
  EXPECT_EQ(check_archive(folder.root(), not_zip).error(), "유효한 ZIP 파일이 아닙니다.");
  // A missing zip is compared with the import's own error rather than with fixed text.
  EXPECT_EQ(check_archive(folder.root(), folder.root() / "none.zip").error(),
            import_archive(folder.root(), folder.root() / "none.zip", nullptr).error());
}

// Malformed answer patterns are found in the table of contents as the import would leave it:
// a unit the archive does not touch keeps its patterns and is checked no more.
TEST_F(ArchiveCheckTest, ReportsMalformedAnswerPatternsWithTheirPlace) {
  // Unit02's pattern "walk(s)" is malformed on disk. The archive does not bring Unit02, though, so
  // it is not reported.
  folder.toc(R"j({"Unit02": {"제목": "B", "답안패턴": {"1": ["walk(s)"]}}})j")
      .units(R"({"Unit02": [{"나": "B."}]})");
  const auto report = check_then_import(archive({
      {"data/toc.json", R"j({"Unit01": {"제목": "A", "허용답안": {"1": ["Hi there."]},
                                     "답안패턴": {"1": ["[Hi|Hello] (there).", "[Hi|Hello"],
                                                 "2": ["(Bye) now|then"], "4": ["Hey."]}}})j"},
      {"data/units.json", R"({"Unit01": [{"안녕": "Hi."}, {"잘 가": "Bye now."}]})"},
      {"images/Unit01.png", "sheet"},
      {"mp3/Unit01_1.mp3", "hi"},
      {"mp3/Unit01_2.mp3", "bye"},
  }));
  ASSERT_TRUE(report) << report.error();
  EXPECT_FALSE((*report)["clean"]);
  // The accepted answers are all valid, yet the report is not clean because of the pattern
  // findings alone.
  EXPECT_EQ((*report)["acceptedAnswers"], Json::array());
  // "[Hi|Hello" is pattern index 1 and fails at its opening bracket, position 1. In "(Bye)
  // now|then" the bar is the tenth character. Unit01 has no sentence 4.
  EXPECT_EQ((*report)["answerPatterns"], Json::parse(R"([
      {"unit": "Unit01", "sentence": 1, "index": 1, "position": 1, "reason": "unbalanced"},
      {"unit": "Unit01", "sentence": 2, "index": 0, "position": 10, "reason": "barOutsideGroup"},
      {"unit": "Unit01", "sentence": 4, "reason": "noSentence"}])"));
  const auto summary = archive_check_summary(*report);
  // The summary shows the sentence number, then the zero-based index plus one ("2째"), then the
  // character position.
  const char* line = "답안패턴 문제 3건: Unit01 1번 2째 1번째 글자 (괄호 짝이 맞지 않음)";
  EXPECT_NE(summary.find(line), std::string::npos) << summary;
}

// A few hundred bytes of brackets once overflowed the stack of both readers; the nesting is
// refused before any value is built, wherever the brackets sit.
TEST_F(ArchiveCheckTest, DeepNestingInContentFilesIsRefusedWithoutCrashing) {
  // Concatenates `text` `times` times; used below to build 100000 nested objects that never close.
  const auto repeated = [](std::string_view text, int times) {
    std::string out;
    for (int i = 0; i < times; ++i) out += text;
    return out;
  };
  // 100000 opening brackets followed by as many closing ones.
  const std::string deep = std::string(100000, '[') + std::string(100000, ']');
  const struct {
    std::string name;
    std::string data;
  } cases[] = {
      {"data/toc.json", deep},
      {"data/units.json", deep},
      {"data/units.json", R"({"Unit01": [{"안녕": )" + deep + "}]}"},
      {"data/toc.json", R"({"Unit01": {"제목": )" + repeated(R"({"a": )", 100000)},
  };
  // The cases cover deep nesting in either content file, nesting inside a value, and nesting that
  // never closes at all. All must give the depth error.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name + " " + c.data.substr(0, 20));
    // Each case is one compressed entry, so the large text stays small inside the zip.
    const auto zip = archive({{.name = c.name, .data = c.data, .deflate = true}});
    const auto report = check_then_import(zip);
    ASSERT_FALSE(report);
    ASSERT_FALSE(imported);
    EXPECT_EQ(report.error(), imported.error());
    EXPECT_EQ(report.error(), c.name +
                                  " 의 JSON 형식이 올바르지 않습니다. 배열과 객체가 512단계보다 "
                                  "깊게 중첩되어 있습니다.");
  }
}

// The unit here has 2 sentences. "3" is beyond it, while 0, "+1", a key past 32 bits, a non-string
// answer and a non-object whole are malformed. A whole that is not an object reports its sentence
// as null.
TEST(AcceptedAnswersCheck, FlagsMalformedMembersAndNumbersBeyondTheUnit) {
  const std::vector<std::pair<const char*, const char*>> cases = {
      {R"({"1": ["Hi."], "2": []})", "[]"},
      {R"({"3": ["Hi."]})", R"([{"unit": "U", "sentence": "3", "problem": "noSentence"}])"},
      {R"({"0": ["Hi."]})", R"([{"unit": "U", "sentence": "0", "problem": "malformed"}])"},
      {R"({"+1": ["Hi."]})", R"([{"unit": "U", "sentence": "+1", "problem": "malformed"}])"},
      {R"({"4294967296": ["Hi."]})",
       R"([{"unit": "U", "sentence": "4294967296", "problem": "malformed"}])"},
      {R"({"1": [1]})", R"([{"unit": "U", "sentence": "1", "problem": "malformed"}])"},
      {R"("Hi.")", R"([{"unit": "U", "sentence": null, "problem": "malformed"}])"},
  };
  for (const auto& [answers, expected] : cases) {
    Json findings = Json::array();
    check_accepted_answers("U", Json::parse(answers), 2, findings);
    EXPECT_EQ(findings, Json::parse(expected)) << answers;
  }
}

}  // namespace
}  // namespace tovek
