/*
 * Tests for import_archive, which copies a learning-data ZIP into a data folder. Each test builds
 * an archive from ZipEntry values and runs the import against a fresh DataFolder. It then checks
 * the returned ImportSummary counts, the files written or left alone, and the (done, total)
 * progress events the sink received. The run helper clears the recorded events before every
 * import, so each call's events stand alone. ImportFailureTest first seeds the folder with
 * content, a history file and an image, then checks that a failed import leaves every file as it
 * was and never reports a final step.
 */
#include "import/import_archive.h"

#include <gtest/gtest.h>
#include <sys/resource.h>

#include <algorithm>
#include <csignal>
#include <map>
#include <set>
#include <stdexcept>
#include <thread>
#include <utility>
#include <vector>

#include "common/json.h"
#include "common/json_style.h"
#include "reviews/review_log.h"
#include "support/data_folder.h"
#include "support/review_fixture.h"
#include "support/zip_builder.h"

namespace tovek {
namespace {

namespace fs = std::filesystem;
using testing::DataFolder;
using testing::folder_entry;
using testing::read_file;
using testing::TempDir;
using testing::ZipEntry;

using Events = std::vector<std::pair<std::size_t, std::size_t>>;

// Carries "unit 2" as well as "Unit01"; the layout test expects it written back as "Unit02", so
// this constant also exercises renaming of unit spellings.
constexpr char kToc[] =
    R"({"Unit01": {"제목": "인사", "강의영상": ""}, "unit 2": {"제목": "가족"}})";
constexpr char kUnits[] = R"({"Unit01": [{"안녕": "Hello."}], "Unit02": [{"엄마": "Mom."}]})";

// Every regular file under `root` with its bytes, to show that a failed import changed nothing.
std::map<std::string, std::string> snapshot(const fs::path& root) {
  // A std::map keeps keys sorted, so two snapshots compare equal exactly when they hold the same
  // paths with the same bytes.
  std::map<std::string, std::string> files;
  for (const auto& entry : fs::recursive_directory_iterator(root)) {
    // Directories are left out, so an empty folder left behind does not show here; the test that
    // fails in archive order checks top-level names separately for that.
    if (entry.is_regular_file()) {
      files[fs::relative(entry.path(), root).string()] = read_file(entry.path());
    }
  }
  return files;
}

// Arguments follow the aggregate order of ImportSummary. Comparing through to_json makes a
// mismatch print every count at once.
Json summary_json(std::size_t added, std::size_t updated, std::size_t images, std::size_t audio,
                  std::size_t skipped) {
  return to_json(ImportSummary{added, updated, images, audio, skipped});
}

class ImportArchiveTest : public ::testing::Test {
 protected:
  // Archives are written to their own folder, never under folder.root(), so snapshots of the data
  // folder never include them.
  fs::path archive(const std::vector<ZipEntry>& entries) { return archives_.write(entries); }

  std::expected<ImportSummary, std::string> run(const fs::path& zip) {
    events.clear();
    // The sink appends every callback, so events holds this run's progress in the order it was
    // reported.
    return import_archive(folder.root(), zip, [this](std::size_t done, std::size_t total) {
      events.emplace_back(done, total);
    });
  }

  // Compares parsed values, so indentation and spacing in the written file do not matter, but key
  // order does not count either.
  Json content(std::string_view name) const {
    return Json::parse(read_file(folder.data_file(name)));
  }

  DataFolder folder;
  Events events;

 private:
  testing::ArchiveFolder archives_;
};

// The same learning data laid out as real archivers store it: at the root, under one top
// folder, and with the "\" separators some Windows tools write.
class ArchiveLayoutTest : public ImportArchiveTest,
                          public ::testing::WithParamInterface<std::pair<std::string, char>> {};

// Expected counts: two units added (Unit01 and "unit 2"), one image, and two recordings. The
// folder entries add nothing and skip nothing.
TEST_P(ArchiveLayoutTest, ImportsMediaUnderCanonicalNamesAndMergesContent) {
  const auto [top, sep] = GetParam();
  // With an empty file name this yields "data" plus the separator, which is the way archivers
  // store a folder entry.
  auto at = [&](std::string folder_name, std::string file) {
    return top + folder_name + std::string(1, sep) + file;
  };
  std::vector<ZipEntry> entries;
  // A separate entry for the top folder is added only for layouts that have one.
  if (!top.empty()) entries.push_back(folder_entry(top));
  entries.push_back(folder_entry(at("data", "")));
  entries.push_back({.name = at("data", "toc.json"), .data = kToc, .deflate = true});
  entries.push_back({.name = at("data", "units.json"), .data = kUnits});
  entries.push_back({.name = at("images", "Unit01.png"), .data = "png-1", .deflate = true});
  // 5000 repeated bytes, deflated, so the copy must really decompress and cannot just pass stored
  // bytes through.
  entries.push_back(
      {.name = at("mp3", "Unit01_1.mp3"), .data = std::string(5000, 'a'), .deflate = true});
  entries.push_back({.name = at("mp3", "Unit02_1.mp3"), .data = "mp3-2-1"});

  const auto summary = run(archive(entries));

  ASSERT_TRUE(summary) << summary.error();
  EXPECT_EQ(to_json(*summary), summary_json(2, 0, 1, 2, 0));
  EXPECT_EQ(read_file(folder.image_path("Unit01.png")), "png-1");
  EXPECT_EQ(read_file(folder.audio_path("Unit01_1.mp3")), std::string(5000, 'a'));
  EXPECT_EQ(read_file(folder.audio_path("Unit02_1.mp3")), "mp3-2-1");
  // Exact text: two-space indent, the archive's key order kept, and "unit 2" written under the
  // canonical "Unit02".
  EXPECT_EQ(read_file(folder.data_file("toc.json")),
            "{\n  \"Unit01\": {\n    \"제목\": \"인사\",\n    \"강의영상\": \"\"\n  },\n"
            "  \"Unit02\": {\n    \"제목\": \"가족\"\n  }\n}");
  EXPECT_EQ(content("units.json"), Json::parse(kUnits));
}

// Four layouts: files at the root with '/', one top folder with '/', the root with '\\', and two
// nested folders whose names contain a space, with '\\'.
INSTANTIATE_TEST_SUITE_P(Layouts, ArchiveLayoutTest,
                         ::testing::Values(std::pair<std::string, char>{"", '/'},
                                           std::pair<std::string, char>{"MyPack/", '/'},
                                           std::pair<std::string, char>{"", '\\'},
                                           std::pair<std::string, char>{"My Pack\\lesson-a\\",
                                                                        '\\'}));

// Of 14 entries, the folder entry counts nowhere and data/units.json is content. Two images are
// taken (UNIT 3.PNG as Unit03.png, and the nested Unit100.jpeg) and one recording (unit1_03.MP3 as
// Unit01_3.mp3). The other nine are skipped: bad unit names, a readme, an unknown data file, macOS
// metadata, a "._" file, a ".." path, a " (2)" copy and an unknown folder.
TEST_F(ImportArchiveTest, CountsUnrecognisedEntriesAsSkippedAndFoldersNowhere) {
  const auto summary = run(archive({
      folder_entry("images/"),
      {.name = "data/units.json", .data = "{}"},
      {.name = "Images/UNIT 3.PNG", .data = "three"},
      {.name = "MP3/unit1_03.MP3", .data = "one-three"},
      {.name = "pack/lesson-a/images/Unit100.jpeg", .data = "hundred"},
      {.name = "images/01.jpg", .data = "x"},
      {.name = "images/cover.png", .data = "x"},
      {.name = "readme.txt", .data = "x"},
      {.name = "data/notes.json", .data = "{}"},
      {.name = "__MACOSX/images/Unit04.png", .data = "x"},
      {.name = "images/._Unit05.png", .data = "x"},
      {.name = "pack/../images/Unit06.png", .data = "x"},
      {.name = "mp3/Unit01_3 (2).mp3", .data = "x"},
      {.name = "video/Unit01.png", .data = "x"},
  }));

  ASSERT_TRUE(summary) << summary.error();
  EXPECT_EQ(to_json(*summary), summary_json(0, 0, 2, 1, 9));
  EXPECT_EQ(testing::listed_names(folder.root() / "images").size(), 2u);
  EXPECT_EQ(read_file(folder.image_path("Unit03.png")), "three");
  EXPECT_EQ(read_file(folder.image_path("Unit100.jpeg")), "hundred");
  EXPECT_EQ(testing::listed_names(folder.root() / "mp3"), std::vector<std::string>{"Unit01_3.mp3"});
  EXPECT_EQ(read_file(folder.audio_path("Unit01_3.mp3")), "one-three");
  // The archive had no toc.json, so none is created. An archive holding only units.json is still
  // accepted.
  EXPECT_FALSE(fs::exists(folder.data_file("toc.json")));
}

TEST_F(ImportArchiveTest, HistoryFileIsNeverTouched) {
  const std::string history = R"({"학습결과": [{"유닛명": "Unit01"}]})";
  folder.status(history);
  // Backdating by an hour means any rewrite, even with identical bytes, would show as a new
  // modification time.
  const auto old_time = fs::file_time_type::clock::now() - std::chrono::hours(1);
  fs::last_write_time(folder.data_file("status.json"), old_time);

  const auto summary = run(archive({{.name = "data/toc.json", .data = kToc},
                                    {.name = "data/status.json", .data = R"({"학습결과": []})"}}));

  ASSERT_TRUE(summary) << summary.error();
  // The archive's status.json is the one skipped entry, not a content file to merge.
  EXPECT_EQ(summary->skipped, 1u);
  EXPECT_EQ(read_file(folder.data_file("status.json")), history);
  EXPECT_EQ(fs::last_write_time(folder.data_file("status.json")), old_time);
}

TEST_F(ImportArchiveTest, ReviewLogIsNeverTouched) {
  ASSERT_TRUE(
      record_reviews(folder.root(), testing::one_missed_review("Unit01", "안녕", "Hello.")));
  // Snapshot after the review log is recorded, so it includes whatever files record_reviews
  // created in data/.
  const auto before = snapshot(folder.root() / "data");

  const auto summary = run(archive({{.name = "data/toc.json", .data = kToc},
                                    {.name = "data/units.json", .data = kUnits},
                                    {.name = "data/reviews.sqlite3", .data = "not the log"}}));

  ASSERT_TRUE(summary) << summary.error();
  auto after = snapshot(folder.root() / "data");
  // erase returns 1 for each key present, so 2 proves the import wrote both content files.
  // Everything else must match the earlier snapshot byte for byte.
  EXPECT_EQ(after.erase("toc.json") + after.erase("units.json"), 2u);
  EXPECT_EQ(after, before);
  // The log still answers queries with the recorded miss, so the archive's reviews.sqlite3 bytes
  // did not replace it.
  EXPECT_EQ(testing::parsed(sentence_memory_text(folder.root(), "Unit01"))[0]["misses"], 1);
}

TEST_F(ImportArchiveTest, NumberedCopyStandsInOnlyWhenNoPlainRecordingExists) {
  const auto summary = run(archive({
      {.name = "data/units.json", .data = "{}"},
      {.name = "mp3/Unit01_3 2.mp3", .data = "copy of 3"},
      {.name = "mp3/Unit01_3.mp3", .data = "plain 3"},
      {.name = "mp3/Unit01_4 2.mp3", .data = "first copy of 4"},
      {.name = "mp3/Unit01_4 3.mp3", .data = "second copy of 4"},
      {.name = "mp3/Unit01_5 2.mp3", .data = "only copy of 5"},
  }));

  ASSERT_TRUE(summary) << summary.error();
  // 3: the plain file; 4: both copies written in turn, the last remains; 5: the copy.
  EXPECT_EQ(summary->audio, 4u);
  // The plain recording comes after its numbered copy in the archive, and the count of 4 shows the
  // copy was not written at all.
  EXPECT_EQ(read_file(folder.audio_path("Unit01_3.mp3")), "plain 3");
  EXPECT_EQ(read_file(folder.audio_path("Unit01_4.mp3")), "second copy of 4");
  EXPECT_EQ(read_file(folder.audio_path("Unit01_5.mp3")), "only copy of 5");
  // Three files only: no name with a copy number is ever created.
  EXPECT_EQ(testing::listed_names(folder.root() / "mp3").size(), 3u);
}

TEST_F(ImportArchiveTest, MergeRenamesOldSpellingsInPlaceAndAppendsNewUnits) {
  // The existing toc has both an old spelling "unit 1" and a non-object "Unit01": 7, plus a
  // non-unit key "Intro".
  folder.toc(R"({"unit 1": {"제목": "옛 제목"}, "Intro": {"제목": "소개"}, "Unit01": 7})")
      .units(R"({"unit1": [{"가": "A."}], "Unit09": [{"나": "B."}]})");

  const auto summary = run(archive({
      {.name = "data/toc.json",
       .data = R"({"Unit01": {"제목": "새 제목"}, "UN 3": {"제목": "셋"}, "intro": null})"},
      {.name = "data/units.json", .data = R"({"Unit01": [{"다": "C."}]})"},
  }));

  ASSERT_TRUE(summary) << summary.error();
  EXPECT_EQ(summary->units_added, 2u);  // Unit03 and "intro", which differs from "Intro"
  EXPECT_EQ(summary->units_updated, 1u);
  // Compared through dump() so key order counts. Unit01 takes the place of "unit 1", the stale
  // "Unit01": 7 is gone, "Intro" stays, and the new keys follow in archive order, "UN 3" as
  // "Unit03".
  EXPECT_EQ(content("toc.json").dump(), Json::parse(R"({"Unit01": {"제목": "새 제목"},
      "Intro": {"제목": "소개"}, "Unit03": {"제목": "셋"}, "intro": null})")
                                            .dump());
  // In units.json the old "unit1" is replaced by the archive's Unit01, while Unit09, absent from
  // the archive, is kept.
  EXPECT_EQ(content("units.json").dump(),
            Json::parse(R"({"Unit01": [{"다": "C."}], "Unit09": [{"나": "B."}]})").dump());
}

TEST_F(ImportArchiveTest, SecondImportOfTheSameArchiveChangesNoMedia) {
  const auto zip = archive({
      {.name = "data/toc.json", .data = kToc},
      {.name = "data/units.json", .data = kUnits, .deflate = true},
      {.name = "images/Unit01.jpg", .data = "jpg"},
      {.name = "mp3/Unit01_1.mp3", .data = "mp3", .deflate = true},
      {.name = "readme.txt", .data = "hello"},
  });
  const auto first = run(zip);
  ASSERT_TRUE(first) << first.error();
  // First run: two units, one image, one recording, and readme.txt skipped.
  EXPECT_EQ(to_json(*first), summary_json(2, 0, 1, 1, 1));
  // Backdating both media files lets the second run show whether it rewrote them.
  const auto old_time = fs::file_time_type::clock::now() - std::chrono::hours(48);
  for (const auto& media : {folder.image_path("Unit01.jpg"), folder.audio_path("Unit01_1.mp3")}) {
    fs::last_write_time(media, old_time);
  }
  const auto toc_before = read_file(folder.data_file("toc.json"));

  const auto second = run(zip);

  ASSERT_TRUE(second) << second.error();
  // Only the readme is counted again. Identical media and content are neither rewritten nor
  // counted, and toc.json keeps its exact text.
  EXPECT_EQ(to_json(*second), summary_json(0, 0, 0, 0, 1));
  EXPECT_EQ(fs::last_write_time(folder.image_path("Unit01.jpg")), old_time);
  EXPECT_EQ(fs::last_write_time(folder.audio_path("Unit01_1.mp3")), old_time);
  EXPECT_EQ(read_file(folder.data_file("toc.json")), toc_before);
}

// A content file holding the very bytes of the folder's own is not merged again: its bytes and
// time stay, no unit counts, even where a merge would have rewritten an older unit spelling.
TEST_F(ImportArchiveTest, ContentFilesWithTheFolderBytesAreLeftAsTheyAre) {
  // The old spelling "unit 2" and this key order would change under a merge, so unchanged bytes
  // show the merge was skipped entirely.
  constexpr char kOlderToc[] = R"({"unit 2": {"제목": "가족"}, "Unit01": {"제목": "인사"}})";
  folder.toc(kOlderToc).units(kUnits);
  const auto old_time = fs::file_time_type::clock::now() - std::chrono::hours(48);
  for (const char* name : {"toc.json", "units.json"}) {
    fs::last_write_time(folder.data_file(name), old_time);
  }

  const auto summary = run(archive({{.name = "data/toc.json", .data = kOlderToc},
                                    {.name = "data/units.json", .data = kUnits, .deflate = true}}));

  ASSERT_TRUE(summary) << summary.error();
  EXPECT_EQ(to_json(*summary), summary_json(0, 0, 0, 0, 0));
  EXPECT_EQ(read_file(folder.data_file("toc.json")), kOlderToc);
  EXPECT_EQ(read_file(folder.data_file("units.json")), kUnits);
  for (const char* name : {"toc.json", "units.json"}) {
    EXPECT_EQ(fs::last_write_time(folder.data_file(name)), old_time) << name;
  }
}

TEST_F(ImportArchiveTest, ChangedMediaAndUnitsAreCountedOnReimport) {
  // Expected counts: Unit02 differs only in member order and is not updated, but Unit01's 1 versus
  // 1.0 is, giving one update. The image's bytes differ, giving one image. Unit01_1 is identical,
  // and Unit01_2 has the same 8-byte size with other bytes, giving one recording.
  folder.toc(R"({"Unit01": {"제목": "인사", "n": 1}, "Unit02": {"a": 1, "b": [1, 2]}})")
      .image("Unit01.png", "old")
      .audio("Unit01_1.mp3", "same")
      .audio("Unit01_2.mp3", "take one");

  const auto summary = run(archive({
      // Member order inside a unit does not count as a change; 1.0 instead of 1 does.
      {.name = "data/toc.json",
       .data = R"({"Unit02": {"b": [1, 2], "a": 1}, "Unit01": {"제목": "인사", "n": 1.0}})"},
      {.name = "images/Unit01.png", .data = "new"},
      {.name = "mp3/Unit01_1.mp3", .data = "same"},
      // A recording of the same size is told apart by its checksum.
      {.name = "mp3/Unit01_2.mp3", .data = "take two", .deflate = true},
  }));

  ASSERT_TRUE(summary) << summary.error();
  EXPECT_EQ(to_json(*summary), summary_json(0, 1, 1, 1, 0));
  EXPECT_EQ(read_file(folder.image_path("Unit01.png")), "new");
  EXPECT_EQ(read_file(folder.audio_path("Unit01_2.mp3")), "take two");
}

// Half of the changed recordings keep their size, so only their checksum tells them apart.
TEST_F(ImportArchiveTest, ReimportWritesExactlyTheRecordingsThatChanged) {
  // Unchanged recordings read "take 1 of i". A changed odd i gets "take 2", the same length, and a
  // changed even i gets "take two", which is longer. Every third entry is deflated.
  const auto course = [](const std::set<int>& changed) {
    std::vector<ZipEntry> entries{{.name = "data/toc.json", .data = kToc},
                                  {.name = "data/units.json", .data = kUnits}};
    for (int i = 1; i <= 40; ++i) {
      const std::string take = !changed.contains(i) ? "take 1" : i % 2 ? "take 2" : "take two";
      entries.push_back({.name = "mp3/Unit01_" + std::to_string(i) + ".mp3",
                         .data = take + " of " + std::to_string(i),
                         .deflate = i % 3 == 0});
    }
    return entries;
  };
  ASSERT_TRUE(run(archive(course({}))));
  const auto old_time = fs::file_time_type::clock::now() - std::chrono::hours(48);
  for (const auto& name : testing::listed_names(folder.root() / "mp3")) {
    fs::last_write_time(folder.audio_path(name), old_time);
  }
  // 3, 5, 13 and 21 are odd, so their new bytes keep the old size and only the content differs.
  const std::set<int> changed{2, 3, 5, 8, 13, 21, 22, 30, 34, 40};

  const auto summary = run(archive(course(changed)));

  ASSERT_TRUE(summary) << summary.error();
  EXPECT_EQ(summary->audio, changed.size());
  std::set<int> rewritten;
  for (int i = 1; i <= 40; ++i) {
    const auto file = folder.audio_path("Unit01_" + std::to_string(i) + ".mp3");
    // A recording counts as rewritten when its time moved away from the backdated value.
    if (fs::last_write_time(file) != old_time) rewritten.insert(i);
  }
  EXPECT_EQ(rewritten, changed);
  EXPECT_EQ(read_file(folder.audio_path("Unit01_2.mp3")), "take two of 2");
  EXPECT_EQ(read_file(folder.audio_path("Unit01_3.mp3")), "take 2 of 3");
  EXPECT_EQ(testing::listed_names(folder.root() / "mp3").size(), 40u) << "no temporary file left";
}

TEST_F(ImportArchiveTest, ReportsProgressBeforeEachItemAndOnceAtTheEnd) {
  const auto summary = run(archive({
      {.name = "data/toc.json", .data = kToc},
      {.name = "readme.txt", .data = "skipped, not an item"},
      {.name = "images/Unit01.png", .data = "png"},
      {.name = "mp3/Unit01_1.mp3", .data = "mp3"},
  }));

  ASSERT_TRUE(summary) << summary.error();
  // readme.txt is skipped, so the total is the three items. One event comes before each item (0,
  // 1, 2), then (3, 3) at the end.
  EXPECT_EQ(events, (Events{{0, 3}, {1, 3}, {2, 3}, {3, 3}}));
}

// Events that rise from (0, N) in steps of one size to (N, N): none lost, none out of order.
void expect_even_steps(const Events& events, std::size_t total) {
  ASSERT_GE(events.size(), 3u);
  EXPECT_EQ(events.front(), std::make_pair(std::size_t{0}, total));
  EXPECT_EQ(events.back(), std::make_pair(total, total));
  // The step size is taken from the first event after the start. For example, total 308 with step
  // 1 expects 1, 2, … 307 in between.
  const std::size_t step = events[1].first;
  for (std::size_t i = 1; i + 1 < events.size(); ++i) {
    EXPECT_EQ(events[i].first, i * step) << "event " << i;
    EXPECT_EQ(events[i].second, total);
  }
  // Ensures the last step before the end is no larger than the others, so none went missing. With
  // step 50 and total 308, the last middle event must be 300, and 300 + 50 > 307.
  EXPECT_GT(events[events.size() - 2].first + step, total - 1);
}

// An archive big enough for several workers ends exactly as entry after entry would: the last
// entry for a file wins however far apart they lie, a numbered copy stands in only for a missing
// plain recording, the counts are those of the entries in order. Ten rounds, as a race would
// show only now and then.
TEST_F(ImportArchiveTest, ManyEntriesOnSeveralWorkersEndAsEntryByEntry) {
  // The archive has 308 entries: two content files, 300 recordings, then six later ones that
  // repeat or override earlier names.
  std::vector<ZipEntry> entries{{.name = "data/toc.json", .data = kToc},
                                {.name = "data/units.json", .data = kUnits}};
  for (int i = 1; i <= 300; ++i) {
    entries.push_back({.name = "mp3/Unit01_" + std::to_string(i) + ".mp3",
                       .data = "take 1 of " + std::to_string(i),
                       .deflate = i % 2 == 0});
  }
  entries.push_back({.name = "mp3/Unit01_7.mp3", .data = "take 1 of 7"});  // the same again
  entries.push_back({.name = "x/mp3/Unit01_150.mp3", .data = "take 2 of 150", .deflate = true});
  entries.push_back({.name = "mp3/Unit01_3 2.mp3", .data = "a numbered copy"});
  entries.push_back({.name = "mp3/Unit01_301 2.mp3", .data = "the only take of 301"});
  entries.push_back({.name = "mp3/Unit01_150.mp3", .data = "take 3 of 150"});
  // A second toc.json late in the archive replaces the first one as a whole, so only Unit02 ends
  // up there and one unit is added.
  entries.push_back({.name = "data/toc.json", .data = R"({"Unit02": {"제목": "가족"}})"});
  const auto zip = archive(entries);

  for (int round = 0; round < 10; ++round) {
    SCOPED_TRACE(round);
    // A fresh folder each round, so every round imports into the same empty state.
    DataFolder fresh;
    Events seen;
    const auto summary = import_archive(
        fresh.root(), zip,
        [&](std::size_t done, std::size_t total) { seen.emplace_back(done, total); });
    ASSERT_TRUE(summary) << summary.error();
    EXPECT_EQ(to_json(*summary), summary_json(1, 0, 0, 300 + 3, 0));
    // The total is every archive entry here, since none is skipped.
    expect_even_steps(seen, entries.size());
    // 301 files: Unit01_1 to Unit01_300, plus Unit01_301 from its only numbered copy.
    EXPECT_EQ(testing::listed_names(fresh.root() / "mp3").size(), 301u) << "no temporary file left";
    EXPECT_EQ(read_file(fresh.audio_path("Unit01_150.mp3")), "take 3 of 150");
    EXPECT_EQ(read_file(fresh.audio_path("Unit01_7.mp3")), "take 1 of 7");
    // Unit01_3.mp3 keeps its plain take: the later numbered copy does not replace an existing
    // plain recording.
    EXPECT_EQ(read_file(fresh.audio_path("Unit01_3.mp3")), "take 1 of 3");
    EXPECT_EQ(read_file(fresh.audio_path("Unit01_301.mp3")), "the only take of 301");
    EXPECT_EQ(Json::parse(read_file(fresh.data_file("toc.json"))),
              Json::parse(R"({"Unit02": {"제목": "가족"}})"));
  }
}

TEST_F(ImportArchiveTest, ProgressSinkThatFailsDoesNotStopTheImport) {
  // The sink throws on every call; the import must go on and still return its summary.
  const auto summary = import_archive(
      folder.root(), archive({{.name = "data/toc.json", .data = kToc}}),
      [](std::size_t, std::size_t) { throw std::runtime_error("the page is gone"); });

  ASSERT_TRUE(summary) << summary.error();
  EXPECT_EQ(summary->units_added, 2u);
}

TEST_F(ImportArchiveTest, LaterContentFileWinsAndByteOrderMarksAreSkipped) {
  const auto summary = run(archive({
      {.name = "old/data/toc.json", .data = R"({"Unit07": {}})"},
      {.name = "new/data/TOC.JSON", .data = R"({"Unit06": {}})"},  // the same name twice
      {.name = "new/data/TOC.JSON", .data = "\xEF\xBB\xBF\xEF\xBB\xBF{\"Unit08\": {}}"},
      {.name = "new/data/units.json", .data = R"({"Unit08": []})"},
  }));

  ASSERT_TRUE(summary) << summary.error();
  // Only Unit08 is added. Unit07 and Unit06 came from earlier toc entries that the last one
  // replaced.
  EXPECT_EQ(summary->units_added, 1u);
  EXPECT_EQ(content("toc.json"), Json::parse(R"({"Unit08": {}})"));
}

TEST_F(ImportArchiveTest, ArchiveWithOnlyUnitsReportsNoUnitChanges) {
  folder.toc(R"({"Unit01": {}})");
  const auto summary = run(archive({{.name = "data/units.json", .data = kUnits}}));

  ASSERT_TRUE(summary) << summary.error();
  // units.json is taken, but unit counts come only from toc.json, and the folder's own toc.json is
  // left byte for byte.
  EXPECT_EQ(to_json(*summary), summary_json(0, 0, 0, 0, 0));
  EXPECT_EQ(content("units.json"), Json::parse(kUnits));
  EXPECT_EQ(read_file(folder.data_file("toc.json")), R"({"Unit01": {}})");
}

TEST_F(ImportArchiveTest, CorruptContentFileIsKeptAsideAndTheMergeStartsEmpty) {
  const std::string broken = "{\"Unit01\": {\"제목\": \"손으로 고친";
  // The toc file is cut off mid-string, and "[1, 2]" parses but is not an object; both are treated
  // as corrupt.
  folder.toc(broken).units("[1, 2]");

  const auto summary = run(archive(
      {{.name = "data/toc.json", .data = kToc}, {.name = "data/units.json", .data = kUnits}}));

  ASSERT_TRUE(summary) << summary.error();
  // Both archive units count as added because the merge starts from an empty object, not from the
  // broken file.
  EXPECT_EQ(summary->units_added, 2u);
  EXPECT_EQ(content("toc.json"), Json::parse(R"({"Unit01": {"제목": "인사", "강의영상": ""},
      "Unit02": {"제목": "가족"}})"));
  std::map<std::string, std::string> aside;
  for (const auto& name : testing::listed_names(folder.root() / "data")) {
    if (name.find(".corrupt-") != std::string::npos) {
      // The key is the name up to its first dot, so a name such as "toc.corrupt-….json" files
      // under "toc".
      aside[name.substr(0, name.find('.'))] = read_file(folder.data_file(name));
      EXPECT_TRUE(name.ends_with(".json")) << name;
    }
  }
  EXPECT_EQ(aside, (std::map<std::string, std::string>{{"toc", broken}, {"units", "[1, 2]"}}));
}

TEST_F(ImportArchiveTest, TwoImportsAtOnceRunOneAfterTheOther) {
  const auto first = archive({{.name = "data/toc.json", .data = R"({"Unit01": {}})"},
                              {.name = "mp3/Unit01_1.mp3", .data = "a"},
                              {.name = "mp3/Unit01_2.mp3", .data = "b"}});
  const auto second = archive({{.name = "data/toc.json", .data = R"({"Unit02": {}})"},
                               {.name = "mp3/Unit02_1.mp3", .data = "c"},
                               {.name = "mp3/Unit02_2.mp3", .data = "d"}});
  std::mutex events_mutex;
  std::vector<char> order;
  auto start = [&](const fs::path& zip, char tag) {
    // zip and tag are copied into the thread because start's parameters end when it returns. The
    // folder, mutex and order are shared by reference.
    return std::jthread([&, zip, tag] {
      auto summary = import_archive(folder.root(), zip, [&](std::size_t, std::size_t) {
        std::scoped_lock lock(events_mutex);
        order.push_back(tag);
      });
      EXPECT_TRUE(summary) << summary.error();
    });
  };
  {
    auto a = start(first, 'a');
    auto b = start(second, 'b');
  }

  // Each import reports two items plus its final event, four in all, eight for both.
  ASSERT_EQ(order.size(), 8u);
  // Each import's four events stand together: the other never slipped in between.
  EXPECT_TRUE(std::ranges::equal(order, std::string("aaaabbbb")) ||
              std::ranges::equal(order, std::string("bbbbaaaa")));
  // The second import merges onto the first, so both units remain.
  EXPECT_EQ(content("toc.json").size(), 2u);
}

// Failures: the exact message, what is left in the data folder, and no final progress event.
class ImportFailureTest : public ImportArchiveTest {
 protected:
  // Seeds every kind of file a failed import must leave alone: both content files, the history
  // file and an image.
  void SetUp() override {
    folder.toc(R"({"Unit01": {"제목": "기존"}})")
        .units(R"({"Unit01": []})")
        .status(R"({"학습결과": []})")
        .image("Unit09.png", "kept");
  }

  // Expects failure and returns its message, or an empty string so the callers' checks fail
  // readably.
  std::string fails_with(const fs::path& zip) {
    const auto summary = run(zip);
    EXPECT_FALSE(summary);
    if (!events.empty()) {
      // A last event with done equal to total would mean the import reported completion.
      EXPECT_NE(events.back().first, events.back().second) << "a failed import reported its end";
    }
    return summary ? std::string() : summary.error();
  }
};

TEST_F(ImportFailureTest, ProblemsFoundBeforeCopyingLeaveTheFolderUnchanged) {
  TempDir elsewhere;
  testing::write_not_a_zip(elsewhere.path() / "notes.zip");
  testing::write_file(elsewhere.path() / "empty.zip", "");
  // A directory named like an archive, to get the open error for a directory.
  fs::create_directories(elsewhere.path() / "folder.zip");
  const std::string not_learning_data =
      "학습 데이터 형식의 ZIP 파일이 아닙니다.\n(data/toc.json, data/units.json 이 필요합니다)";
  const std::vector<ZipEntry> valid_start{{.name = "data/toc.json", .data = kToc},
                                          {.name = "images/Unit01.png", .data = "png"}};
  auto with = [&](ZipEntry extra) {
    auto entries = valid_start;
    entries.push_back(std::move(extra));
    return archive(entries);
  };
  const struct {
    fs::path zip;
    std::string message;  // exact, or the prefix before the reader's reason
    bool exact;
  } cases[] = {
      {elsewhere.path() / "missing.zip", "파일을 열 수 없습니다: No such file or directory", true},
      {elsewhere.path() / "folder.zip", "파일을 열 수 없습니다: Is a directory", true},
      {elsewhere.path() / "notes.zip", "유효한 ZIP 파일이 아닙니다.", true},
      {elsewhere.path() / "empty.zip", "유효한 ZIP 파일이 아닙니다.", true},
      {archive({}), not_learning_data, true},
      {archive({{.name = "toc.json", .data = kToc},
                {.name = "units.json", .data = kUnits},
                {.name = "images/Unit01.png", .data = "png"}}),
       not_learning_data, true},
      {with({.name = "__MACOSX/secret.bin", .data = "x", .encrypted = true}),
       "ZIP 파일이 손상되었습니다: ", false},
      {with({.name = "mp3/Unit01_1.mp3", .data = "x", .declared_size = std::uint64_t{4} << 30}),
       "mp3/Unit01_1.mp3 파일이 너무 큽니다: 압축을 풀면 4294967296바이트이며, 파일 하나는 "
       "256MiB까지만 가져올 수 있습니다.",
       true},
  };
  const auto before = snapshot(folder.root());
  for (const auto& c : cases) {
    SCOPED_TRACE(c.zip);
    const auto message = fails_with(c.zip);
    if (c.exact) {
      EXPECT_EQ(message, c.message);
    } else {
      EXPECT_TRUE(message.starts_with(c.message) && message.size() > c.message.size()) << message;
    }
    // Every one of these is found before the first progress event.
    EXPECT_TRUE(events.empty());
    EXPECT_EQ(snapshot(folder.root()), before);
  }
}

TEST_F(ImportFailureTest, HugeEntryOutsideTheRecognisedFoldersIsNeverRead) {
  // The same 4 GiB declared size as the refused recording, but in an unknown folder it is only
  // counted as skipped.
  const auto summary = run(archive(
      {{.name = "data/units.json", .data = "{}"},
       {.name = "video/lecture.mp4", .data = "x", .declared_size = std::uint64_t{4} << 30}}));
  ASSERT_TRUE(summary) << summary.error();
  EXPECT_EQ(summary->skipped, 1u);
}

// All or nothing: the recording read before the damaged entry is staged, never put in place, and
// no temporary file stays behind (the snapshot would show it).
TEST_F(ImportFailureTest, DamagedEntryLeavesEveryFileAsItWas) {
  const auto before = snapshot(folder.root());
  const struct {
    ZipEntry bad;
    // The expected start of the message; the reader's reason follows it.
    std::string message_start;
  } cases[] = {
      {{.name = "mp3/Unit01_2.mp3", .data = "broken", .deflate = true, .bad_crc = true},
       "mp3/Unit01_2.mp3 압축 해제 실패: "},
      {{.name = "mp3/Unit01_2.mp3", .data = "broken", .bad_crc = true},
       "mp3/Unit01_2.mp3 압축 해제 실패: "},
      {{.name = "mp3/Unit01_2.mp3", .data = "longer than declared", .declared_size = 4},
       "mp3/Unit01_2.mp3 압축 해제 실패: "},
      {{.name = "mp3/Unit01_2.mp3", .data = "short", .declared_size = std::uint64_t{200} << 20},
       "mp3/Unit01_2.mp3 압축 해제 실패: "},
      {{.name = "mp3/Unit01_2.mp3",
        .data = std::string(100000, 'z'),
        .deflate = true,
        .declared_size = 1000},
       "mp3/Unit01_2.mp3 압축 해제 실패: "},
      // A recognised entry is opened only when it is copied.
      {{.name = "mp3/Unit01_2.mp3", .data = "locked", .encrypted = true},
       "ZIP 파일이 손상되었습니다: "},
      {{.name = "x/data/units.json", .data = "[\"an array\"]"},
       "x/data/units.json 의 JSON 형식이 올바르지 않습니다."},
      {{.name = "x/data/units.json", .data = "{\"Unit01\": "},
       "x/data/units.json 의 JSON 형식이 올바르지 않습니다."},
      // Nesting this deep would overflow the stack when written back.
      {{.name = "x/data/units.json",
        .data = "{\"Unit01\": " + std::string(100000, '[') + std::string(100000, ']') + "}",
        .deflate = true},
       "x/data/units.json 의 JSON 형식이 올바르지 않습니다."},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.message_start);
    const auto message = fails_with(archive({{.name = "data/toc.json", .data = kToc},
                                             {.name = "mp3/Unit01_1.mp3", .data = "first"},
                                             c.bad,
                                             {.name = "mp3/Unit01_3.mp3", .data = "third"}}));
    EXPECT_TRUE(message.starts_with(c.message_start)) << message;
    // Progress reached the damaged third item and went no further. The recording after it was
    // never reported.
    EXPECT_EQ(events, (Events{{0, 4}, {1, 4}, {2, 4}}));
    EXPECT_EQ(snapshot(folder.root()), before);
  }
}

// With several workers the first damaged entry in archive order gives the message, whichever
// worker comes to a damaged one first; nothing is changed and no step past it is told.
TEST_F(ImportFailureTest, ManyEntriesFailAtTheFirstDamagedOneInArchiveOrder) {
  const auto before = snapshot(folder.root());
  const auto root_names = [&] {
    auto names = testing::listed_names(folder.root());
    std::ranges::sort(names);
    return names;
  };
  const auto names_before = root_names();
  std::vector<ZipEntry> entries{{.name = "data/toc.json", .data = kToc}};
  for (int i = 1; i <= 300; ++i) {
    // Two damaged entries in a row and one far behind, so workers may reach 250 or 121 before 120.
    const bool damaged = i == 120 || i == 121 || i == 250;
    // 2000 bytes of one letter chosen by i % 26, with every even entry deflated.
    entries.push_back({.name = "mp3/Unit01_" + std::to_string(i) + ".mp3",
                       .data = std::string(2000, static_cast<char>('a' + i % 26)),
                       .deflate = i % 2 == 0,
                       .bad_crc = damaged});
  }
  const auto zip = archive(entries);
  for (int round = 0; round < 10; ++round) {
    SCOPED_TRACE(round);
    const auto message = fails_with(zip);
    // Unit01_120 is the first damaged entry in archive order, so its message must win in every
    // round.
    EXPECT_TRUE(message.starts_with("mp3/Unit01_120.mp3 압축 해제 실패: ")) << message;
    EXPECT_EQ(snapshot(folder.root()), before);
    // The data folder had no mp3/: the one being filled is gone too.
    EXPECT_EQ(root_names(), names_before);
    // Unit01_120 sits at index 120, right after toc.json, so no event may report more done than
    // that.
    for (const auto& [done, total] : events) EXPECT_LE(done, 120u);
    EXPECT_TRUE(std::ranges::is_sorted(events));
  }
}

// Files larger than `bytes` cannot be written while this lives: the write fails with EFBIG
// instead of raising SIGXFSZ.
class FileSizeLimit {
 public:
  // The signal handler is swapped in the member initialiser, before the limit is lowered. Only the
  // soft limit changes; the hard maximum is kept.
  explicit FileSizeLimit(rlim_t bytes) : old_handler_(std::signal(SIGXFSZ, SIG_IGN)) {
    ::getrlimit(RLIMIT_FSIZE, &old_);
    const rlimit limit{bytes, old_.rlim_max};
    ::setrlimit(RLIMIT_FSIZE, &limit);
  }
  // Restores the limit first and then the handler, the reverse of the constructor, so no oversized
  // write can raise SIGXFSZ in between.
  ~FileSizeLimit() {
    ::setrlimit(RLIMIT_FSIZE, &old_);
    std::signal(SIGXFSZ, old_handler_);
  }

 private:
  rlimit old_{};
  void (*old_handler_)(int);
};

// Whichever write fails, the first or the last, the message names its file and the folder is as
// it was before the import: staged files are put in place only when every one was written.
TEST_F(ImportFailureTest, WriteFailuresNameTheFileAndChangeNothing) {
  // A title long enough that the merged toc.json is longer than the merged units.json.
  std::string title;
  // 80 Hangul syllables, three bytes each in UTF-8, which makes the merged toc.json longer than
  // the merged units.json.
  for (int i = 0; i < 40; ++i) title += "인사";
  const auto zip =
      archive({{.name = "data/toc.json", .data = R"({"Unit01": {"제목": ")" + title + R"("}})"},
               {.name = "data/units.json", .data = kUnits},
               {.name = "images/Unit01.png", .data = "png"},
               {.name = "mp3/Unit01_1.mp3", .data = "mp3"}});
  const auto before = snapshot(folder.root());
  const auto data_path = [&](const char* name) { return folder.data_file(name).string(); };

  // A folder where the recording should go: found before anything is renamed.
  fs::create_directories(folder.audio_path("Unit01_1.mp3") / "inside");
  // Recording errors name the bare file name, while the content-file errors below name the full
  // path.
  EXPECT_TRUE(fails_with(zip).starts_with("Unit01_1.mp3 저장 실패: "));
  fs::remove_all(folder.audio_path("Unit01_1.mp3"));
  EXPECT_EQ(snapshot(folder.root()), before);

  // The exact text the import writes for units.json, used to size the limits.
  const auto merged_units = to_json_text(Json::parse(kUnits));
  {
    // One byte under units.json's size: that write fails, and since toc.json is longer, the
    // message naming units.json shows it is written first.
    const FileSizeLimit limit(merged_units.size() - 1);
    EXPECT_TRUE(fails_with(zip).starts_with(data_path("units.json") + " 저장 실패: "));
  }
  EXPECT_EQ(snapshot(folder.root()), before);
  {
    // Only the last write, the longer toc.json, fails.
    const FileSizeLimit limit(merged_units.size());
    EXPECT_TRUE(fails_with(zip).starts_with(data_path("toc.json") + " 저장 실패: "));
  }
  EXPECT_EQ(snapshot(folder.root()), before);

  // With the limit lifted, the same archive imports fully, so the earlier failures left nothing in
  // the way.
  ASSERT_TRUE(run(zip));
  EXPECT_EQ(content("units.json"), Json::parse(kUnits));
  EXPECT_EQ(read_file(folder.audio_path("Unit01_1.mp3")), "mp3");
}

}  // namespace
}  // namespace tovek
