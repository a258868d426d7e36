/*
 * Tests how the library record is built from the data folder. Units come from toc.json and are
 * matched with sentences from units.json. Each unit's image and each sentence's recording are
 * found by unit and sentence number, and the record counts sentences and missing media. load fails
 * the test on an error, and shape reduces a record to "id:count" per unit. The cases cover key
 * spellings, duplicates, odd JSON values, choice among candidate files, broken files, the exact
 * compact text, and reading without writing.
 */
#include <gtest/gtest.h>

#include "common/json_style.h"
#include "library/library.h"
#include "support/data_folder.h"

namespace tovek {
namespace {

namespace fs = std::filesystem;
using testing::DataFolder;

Json load(const DataFolder& folder) {
  auto library = get_library(folder.root());
  if (!library) {
    ADD_FAILURE() << library.error();
    // An empty object lets the caller's checks fail instead of crashing on missing members.
    return Json::object();
  }
  return *library;
}

// "id:sentence count" per unit, the shape most cases are about.
std::vector<std::string> shape(const Json& library) {
  std::vector<std::string> units;
  for (const auto& unit : library["units"]) {
    units.push_back(unit["id"].get<std::string>() + ":" + std::to_string(unit["sentences"].size()));
  }
  return units;
}

TEST(LibraryLoader, BuildsTheExactRecord) {
  DataFolder folder;
  // Worked record: titles stay untrimmed, while Korean and English are trimmed. The 5 in the array
  // is skipped, and 7 becomes "7". The sentences number 1 to 3, so UNIT01_03.MP3 belongs to "또",
  // "고마워" has no recording and Unit01_5.mp3 is unused. 2 recordings are missing, and 3 images, for
  // Unit02, Intro and Unit03.
  folder
      .toc(
          "\xEF\xBB\xBF"
          R"({"Unit01": {"제목": " 인사 ", "강의영상": "https://v/1", "x": 1},
                "unit2": null, "Intro": {"제목": 3}})")
      .units(R"({"unit1": [{" 안녕 ": " Hello. "}, 5, {"고마워": "Thanks.", "또": 7}],
                 "Unit03": [{"빈": null}]})")
      .image("Unit01.JPG")
      .image("cover.png")
      .audio("Unit01_1.mp3")
      .audio("UNIT01_03.MP3")
      .audio("Unit01_5.mp3");
  const std::string root = folder.root().string();
  const std::string expected =
      R"({"units":[)"
      R"({"id":"Unit01","title":" 인사 ","video":"https://v/1","image":")" +
      root +
      R"(/images/Unit01.JPG","sentences":[)"
      R"({"ko":"안녕","en":"Hello.","audio":")" +
      root +
      R"(/mp3/Unit01_1.mp3"},)"
      R"({"ko":"고마워","en":"Thanks.","audio":null},)"
      R"({"ko":"또","en":"7","audio":")" +
      root +
      R"(/mp3/UNIT01_03.MP3"}]},)"
      R"({"id":"Unit02","title":"","video":"","image":null,"sentences":[]},)"
      R"({"id":"Intro","title":"3","video":"","image":null,"sentences":[]},)"
      R"({"id":"Unit03","title":"","video":"","image":null,"sentences":[)"
      R"({"ko":"빈","en":"","audio":null}]}],)"
      R"("dataDir":")" +
      root + R"(","sentenceCount":4,"missingAudio":2,"missingImages":3})";
  EXPECT_EQ(load(folder).dump(), expected);
}

TEST(LibraryLoader, WithoutTableOfContentsTheLibraryIsEmpty) {
  DataFolder folder;
  folder.units(R"({"Unit01": [{"a": "b"}]})").image("Unit01.jpg").audio("Unit01_1.mp3");
  // Without a table of contents, units.json and the media are ignored and every count is zero.
  EXPECT_EQ(load(folder).dump(), R"({"units":[],"dataDir":")" + folder.root().string() +
                                     R"(","sentenceCount":0,"missingAudio":0,"missingImages":0})");
}

TEST(LibraryLoader, MatchesUnitsByKeyAndAppendsUnitsOnlyInSentenceOrder) {
  struct Case {
    const char* toc;
    const char* units;
    std::vector<std::string> shape;
  };
  // Units found only in units.json come after the table-of-contents units, in units.json order.
  // With an empty table of contents, that order is the whole record.
  const Case cases[] = {
      {R"({"Unit01": {}, "Unit02": {}})",
       R"({"unit1": [{"a": "A"}, {"b": "B"}]})",
       {"Unit01:2", "Unit02:0"}},
      {R"({"Unit01": {}})",
       R"({"Unit03": [{"c": "C"}], "Unit01": [{"a": "A"}]})",
       {"Unit01:1", "Unit03:1"}},
      {"{}", R"({"Unit02": [{"b": "B"}], "Unit01": [{"a": "A"}]})", {"Unit02:1", "Unit01:1"}},
      // Both spell Unit01 and the table of contents has neither: the first record takes the
      // sentences of the later member, the second finds none left.
      {"{}",
       R"({"Unit1": [{"a": "A"}], "Unit01": [{"b": "B"}, {"c": "C"}]})",
       {"Unit01:2", "Unit01:0"}},
      {R"({"Unit1": {}, "Unit01": {}})", R"({"Unit01": [{"a": "A"}]})", {"Unit01:1", "Unit01:0"}},
      // A value that is not an array gives no sentences; an element that is not an object is
      // skipped; every member of an element is a sentence.
      {R"({"Unit01": {}})", R"({"Unit01": {"a": "A"}})", {"Unit01:0"}},
      {R"({"Unit01": {}})",
       R"({"Unit01": [null, "x", {"a": "A", "b": "B"}, [], {}]})",
       {"Unit01:2"}},
  };
  for (const auto& c : cases) {
    DataFolder folder;
    folder.toc(c.toc).units(c.units);
    EXPECT_EQ(shape(load(folder)), c.shape) << c.toc << " + " << c.units;
  }
}

TEST(LibraryLoader, DuplicateTableOfContentsKeysKeepOwnTitlesAndShareTheImage) {
  DataFolder folder;
  folder.toc(R"({"Unit1": {"제목": "하나"}, "Unit01": {"제목": "둘"}})")
      .units(R"({"Unit01": [{"a": "A"}]})")
      .image("Unit01.jpg");
  // Both spellings of Unit01 become separate records with their own titles, and both pick up the
  // same image.
  const auto units = load(folder)["units"];
  ASSERT_EQ(units.size(), 2u);
  EXPECT_EQ(units[0]["title"], "하나");
  EXPECT_EQ(units[1]["title"], "둘");
  EXPECT_EQ(units[0]["image"], units[1]["image"]);
  EXPECT_EQ(units[0]["image"], folder.image_path("Unit01.jpg").string());
}

TEST(LibraryLoader, SentenceNumbersFollowPositionsAcrossElements) {
  DataFolder folder;
  folder.toc(R"({"Unit01": {}})")
      .units(R"({"Unit01": [{"a": "A", "b": "B"}, 5, {"c": "C"}]})")
      .audio("Unit01_1.mp3")
      .audio("Unit01_2.mp3")
      .audio("Unit01_3.mp3")
      .audio("Unit01_4.mp3");
  const auto library = load(folder);
  const auto& sentences = library["units"][0]["sentences"];
  ASSERT_EQ(sentences.size(), 3u);
  for (size_t i = 0; i < 3; ++i) {
    EXPECT_EQ(sentences[i]["audio"],
              folder.audio_path("Unit01_" + std::to_string(i + 1) + ".mp3").string());
  }
  EXPECT_EQ(library["missingAudio"], 0);
}

TEST(LibraryLoader, UnitWithoutNumberHasNoMediaAndCountsAsMissing) {
  DataFolder folder;
  // "Intro" carries no unit number, so Intro.jpg and Intro_1.mp3 are never matched. Both sentences
  // and the image count as missing.
  folder.toc(R"({"Intro": {}})")
      .units(R"({"Intro": [{"a": "A"}, {"b": "B"}]})")
      .image("Intro.jpg")
      .audio("Intro_1.mp3");
  const auto library = load(folder);
  EXPECT_TRUE(library["units"][0]["image"].is_null());
  EXPECT_TRUE(library["units"][0]["sentences"][0]["audio"].is_null());
  EXPECT_EQ(library["sentenceCount"], 2);
  EXPECT_EQ(library["missingAudio"], 2);
  EXPECT_EQ(library["missingImages"], 1);
}

TEST(LibraryLoader, PlainRecordingOutranksNumberedCopies) {
  struct Case {
    std::vector<std::string> files;
    std::string used;
  };
  // The plain name wins over " 2" and " 3" copies in any order. A copy is used only when it is the
  // only file.
  const Case cases[] = {
      {{"Unit01_1 2.mp3", "Unit01_1.mp3", "Unit01_1 3.mp3"}, "Unit01_1.mp3"},
      {{"Unit01_1.mp3", "Unit01_1 2.mp3"}, "Unit01_1.mp3"},
      {{"Unit01_1 2.mp3"}, "Unit01_1 2.mp3"},
  };
  for (const auto& c : cases) {
    DataFolder folder;
    folder.toc(R"({"Unit01": {}})").units(R"({"Unit01": [{"a": "A"}]})");
    for (const auto& name : c.files) folder.audio(name);
    EXPECT_EQ(load(folder)["units"][0]["sentences"][0]["audio"],
              folder.audio_path(c.used).string());
  }
}

TEST(LibraryLoader, AmongEqualsTheListingDecides) {
  DataFolder folder;
  folder.toc(R"({"Unit01": {}})")
      .units(R"({"Unit01": [{"a": "A"}]})")
      .image("Unit01.png")
      .image("unit1.jpg")
      .audio("Unit01_1.mp3")
      .audio("UNIT1_1.mp3");
  // Which of two equally good names wins depends on the directory listing order, so the test reads
  // that listing instead of assuming an order.
  const auto images = testing::listed_names(folder.root() / "images");
  const auto audio = testing::listed_names(folder.root() / "mp3");
  const auto unit = load(folder)["units"][0];
  EXPECT_EQ(unit["image"], folder.image_path(images.front()).string());  // first listed
  EXPECT_EQ(unit["sentences"][0]["audio"], folder.audio_path(audio.back()).string());  // last
}

TEST(LibraryLoader, MissingUnitsFileAndMediaFoldersAreEmpty) {
  DataFolder folder;
  folder.toc(R"({"Unit01": {"제목": "t"}})");
  EXPECT_EQ(shape(load(folder)), std::vector<std::string>{"Unit01:0"});
  // A unit in the table of contents with no image counts as missing even when the images folder
  // does not exist.
  EXPECT_EQ(load(folder)["missingImages"], 1);

  // Folders named like a recording and an image are not files, so neither one is matched.
  folder.units(R"({"Unit01": [{"a": "A"}]})").file("mp3/Unit01_1.mp3/inside", "");
  fs::create_directories(folder.root() / "images" / "Unit01.jpg");  // a folder, not a picture
  const auto library = load(folder);
  EXPECT_TRUE(library["units"][0]["image"].is_null());
  EXPECT_TRUE(library["units"][0]["sentences"][0]["audio"].is_null());
}

TEST(LibraryLoader, BrokenContentFileFailsWithItsMessage) {
  DataFolder folder;
  // A table of contents that is not an object gives a message ending in a full stop. A units file
  // that cannot be parsed adds detail after a colon.
  folder.toc("[]");
  auto library = get_library(folder.root());
  ASSERT_FALSE(library);
  EXPECT_EQ(library.error(), folder.data_file("toc.json").string() + " 형식이 올바르지 않습니다.");

  folder.toc("{}").units(R"({"Unit01": )");
  library = get_library(folder.root());
  ASSERT_FALSE(library);
  EXPECT_TRUE(library.error().starts_with(folder.data_file("units.json").string() +
                                          " 형식이 올바르지 않습니다: "))
      << library.error();
}

// The text is written directly, not dumped from a document; it must be the very line the
// command channel has always carried, escapes, repeated names and odd values included.
TEST(LibraryLoader, TextIsTheCompactLineOfTheRecord) {
  DataFolder folder;
  folder
      .toc(
          R"({"Unit01": {"제목": "따옴표 \" 역슬래시 \\ 탭\t 줄\n \u0001 \u007f", "강의영상": [1, {"b": 2.5}]},
                "Unit02": {"제목": "둘"}, "Unit02": {"제목": "다시"}, "Intro": 7})")
      .units(R"({"unit1": [{"a\"b": " x\u0000y ", "a\"b": {"z": [true, null, -0.5e3], "z": 1}},
                           {"n": 12345678901234567890}, {"f": 1.0}, {"e": false}],
                 "Unit02": [{"a": "A"}], "Unit2": [{"c": "C"}], "Unit02": [{"last": "wins"}]})")
      .image("Unit01.png")
      .audio("Unit01_1.mp3")
      .audio("Unit01_2 \"q\".mp3");
  const auto text = get_library_text(folder.root());
  ASSERT_TRUE(text) << text.error();
  // The text must equal the compact line made from its own parse, so it is exactly the compact
  // form of the record.
  EXPECT_EQ(*text, to_json_line(Json::parse(*text)));
  const auto record = Json::parse(*text);
  const auto& units = record["units"];
  ASSERT_EQ(units.size(), 3u);
  // The repeated "a\"b" keeps its last value, an object, written as its compact text; within it
  // the repeated "z" keeps 1. A large integer keeps its digits, 1.0 stays "1.0", and the file
  // named with quotes is not taken as sentence 2's recording.
  EXPECT_EQ(units[0]["sentences"].dump(),
            R"([{"ko":"a\"b","en":"{\"z\":1}","audio":")" +
                folder.audio_path("Unit01_1.mp3").string() +
                R"("},{"ko":"n","en":"12345678901234567890","audio":null},)"
                R"({"ko":"f","en":"1.0","audio":null},{"ko":"e","en":"false","audio":null}])");
  // A repeated name keeps its first place and its last value, as a document would.
  EXPECT_EQ(units[1]["title"], "다시");
  EXPECT_EQ(units[1]["sentences"].dump(), R"([{"ko":"c","en":"C","audio":null}])");
}

// Names repeat within one element only: the same name in the next element is a new sentence.
TEST(LibraryLoader, RepeatedNameInAnElementReplacesItsEnglish) {
  DataFolder folder;
  folder.toc(R"({"Unit01": {}})")
      .units(R"({"Unit01": [{"a": "1", "b": "2", "a": "3", "b": "4", "c": "5"}, {"a": "6"}]})");
  const auto text = get_library_text(folder.root());
  ASSERT_TRUE(text) << text.error();
  const auto record = Json::parse(*text);
  std::string pairs;
  for (const auto& sentence : record["units"][0]["sentences"]) {
    pairs += sentence["ko"].get<std::string>() + sentence["en"].get<std::string>() + ' ';
  }
  EXPECT_EQ(pairs, "a3 b4 c5 a6 ");
}

TEST(LibraryLoader, ReadingChangesNothing) {
  DataFolder folder;
  folder.toc(R"({"Unit01": {}})").units("{}");
  // Loading leaves the data folder's listing unchanged and does not create the images or mp3
  // folders.
  const auto before = testing::listed_names(folder.root() / "data");
  load(folder);
  EXPECT_EQ(testing::listed_names(folder.root() / "data"), before);
  EXPECT_FALSE(folder.exists("images"));
  EXPECT_FALSE(folder.exists("mp3"));
}

}  // namespace
}  // namespace tovek
