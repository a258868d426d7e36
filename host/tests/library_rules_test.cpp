/*
 * Tests the library's naming and reading rules: how unit identifiers, image names and audio names
 * map to unit numbers, how loosely typed JSON values turn into text, how a JSON object file is
 * read or refused, and how a folder's plain files are listed. Each rule is checked through tables
 * of inputs with their expected results, so a new edge case is one more table row. Reading tests
 * share a fixture that rewrites a single file, so every error message names the same path.
 */
#include <gtest/gtest.h>

#include <algorithm>

#include "library/list_files.h"
#include "library/read_json_object.h"
#include "library/unit_rules.h"
#include "library/value_text.h"
#include "support/data_folder.h"

namespace tovek {
namespace {

namespace fs = std::filesystem;
using testing::DataFolder;
using testing::TempDir;
using testing::write_file;

// The key is "Unit" plus the number, padded to at least two digits ("Unit007" becomes "Unit07",
// "Unit100" stays three digits). The accepted prefixes seen here are Unit, Uni and UN in any case,
// with optional spaces. An id that yields no number keeps its trimmed text as the key.
TEST(UnitRules, IdentifierTable) {
  struct Case {
    std::string id;
    std::string key;
    std::optional<std::uint32_t> number;
  };
  const Case cases[] = {
      {"Unit01", "Unit01", 1},
      {"unit1", "Unit01", 1},
      {"Uni17", "Unit17", 17},
      {"UN 3", "Unit03", 3},
      {" Unit007 ", "Unit07", 7},
      {"unit 12", "Unit12", 12},
      {"Unit100", "Unit100", 100},
      {"\t uni 1\xE3\x80\x80", "Unit01", 1},  // ideographic space is white space too
      {"UN001", "Unit01", 1},
      {"Unit0", "Unit00", 0},
      {"Unit4294967295", "Unit4294967295", 4294967295u},
      {"Unit1a", "Unit1a", std::nullopt},
      {"units5", "units5", std::nullopt},
      {"unit", "unit", std::nullopt},
      {"Intro", "Intro", std::nullopt},
      {"intro", "intro", std::nullopt},
      {" Lesson A ", "Lesson A", std::nullopt},
      {"Unit4294967296", "Unit4294967296", std::nullopt},
      {"01", "01", std::nullopt},
      {"Unit-1", "Unit-1", std::nullopt},
      {"Unit\xEF\xBC\x91", "Unit\xEF\xBC\x91", std::nullopt},  // full-width digit
      {"", "", std::nullopt},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(unit_key(c.id), c.key) << c.id;
    // A row that fails prints its id, so the failing case can be told apart from the others.
    EXPECT_EQ(unit_number(c.id), c.number) << c.id;
  }
}

// Every leading and trailing character in the first input is in the Unicode White_Space set,
// including the line endings, while the inner space between the letters is kept.
TEST(UnitRules, TrimsTheUnicodeWhiteSpaceSetOnly) {
  EXPECT_EQ(trim_white_space("\xC2\xA0\xE2\x80\xAF a b\xC2\x85\r\n"), "a b");
  // U+200B ZERO WIDTH SPACE is not White_Space.
  EXPECT_EQ(trim_white_space("\xE2\x80\x8B"
                             "a"),
            "\xE2\x80\x8B"
            "a");
}

// Only jpg, jpeg and png extensions, in any case, give a unit. The part before the extension is
// trimmed, so "Unit03 .png" counts as unit 3. A second extension or a bare name gives nothing.
TEST(UnitRules, ImageNames) {
  struct Case {
    std::string name;
    std::optional<std::uint32_t> unit;
  };
  const Case cases[] = {
      {"Unit01.jpg", 1},  {"Unit01.JPG", 1},      {"unit7.Jpeg", 7}, {"Unit12.png", 12},
      {"Unit03 .png", 3}, {"cover.png", {}},      {"01.jpg", {}},    {"Unit01.gif", {}},
      {"Unit01", {}},     {"Unit01.jpg.bak", {}}, {".jpg", {}},      {"Intro.jpg", {}},
  };
  for (const auto& c : cases) EXPECT_EQ(image_unit(c.name), c.unit) << c.name;
}

// The sentence number follows the last underscore and must fit in 32 bits. A single leading plus
// is allowed. A trailing space and digits mark a numbered copy, but a parenthesised copy number or
// a lone trailing space is refused.
TEST(UnitRules, AudioNames) {
  struct Case {
    std::string name;
    std::optional<AudioKey> key;
  };
  const Case cases[] = {
      {"Unit01_3.mp3", AudioKey{1, 3, false}},
      {"UNIT01_03.MP3", AudioKey{1, 3, false}},
      {"Unit01_3 2.mp3", AudioKey{1, 3, true}},
      {"Unit01_3 12.mp3", AudioKey{1, 3, true}},
      {"unit 1_+3.mp3", AudioKey{1, 3, false}},
      {"Unit01_x_2.mp3", std::nullopt},  // split at the last underscore: "Unit01_x" has no number
      {"Un12_10.mp3", AudioKey{12, 10, false}},
      {"Unit01_4294967295.mp3", AudioKey{1, 4294967295u, false}},
      {"Unit01_4294967296.mp3", std::nullopt},
      {"Unit01_3 (2).mp3", std::nullopt},
      {"Unit01_3 .mp3", std::nullopt},
      {"Unit01_.mp3", std::nullopt},
      {"Unit01_++3.mp3", std::nullopt},
      {"Unit01_-3.mp3", std::nullopt},
      {"Unit01_3.wav", std::nullopt},
      {"Unit01.mp3", std::nullopt},
      {"Intro_1.mp3", std::nullopt},
      {"_1.mp3", std::nullopt},
  };
  for (const auto& c : cases) {
    const auto key = audio_key(c.name);
    // The check stops here when only one side has a key, because the field comparisons below would
    // dereference an empty optional.
    ASSERT_EQ(key.has_value(), c.key.has_value()) << c.name;
    if (!key) continue;
    EXPECT_EQ(key->unit, c.key->unit) << c.name;
    EXPECT_EQ(key->sentence, c.key->sentence) << c.name;
    EXPECT_EQ(key->numbered_copy, c.key->numbered_copy) << c.name;
  }
}

// Strings come back without quotes, null becomes empty text, and arrays and objects are dumped
// compactly.
TEST(ValueText, ConvertsLooselyTypedValues) {
  const auto values = Json::parse(R"(["인사", null, 3, 2.5, true, [1,"a"], {"k":"v"}, ""])");
  const std::string texts[] = {"인사", "", "3", "2.5", "true", R"([1,"a"])", R"({"k":"v"})", ""};
  for (size_t i = 0; i < values.size(); ++i) EXPECT_EQ(value_text(values[i]), texts[i]);
}

class ReadJsonObject : public ::testing::Test {
 protected:
  // Each call overwrites toc.json in the same temporary folder, so every message below starts with
  // the same path.
  fs::path file(std::string_view bytes) {
    write_file(dir_.path() / "toc.json", bytes);
    return dir_.path() / "toc.json";
  }
  TempDir dir_;
};

TEST_F(ReadJsonObject, SkipsByteOrderMarksAndKeepsMemberOrder) {
  // Two byte order marks and the surrounding white space are all skipped before the object.
  const auto read = read_json_object(file("\xEF\xBB\xBF\xEF\xBB\xBF {\"b\":1,\"a\":2,\"b\":3} \n"));
  ASSERT_TRUE(read) << read.error();
  // A repeated name keeps its first position and its last value.
  EXPECT_EQ(read->dump(), R"({"b":3,"a":2})");
}

// A valid document that is not an object gets the format message alone. A parse failure gets that
// message plus a reason. Invalid UTF-8, inside or outside strings, gets the read message. Rows
// marked exact compare the whole message, and the rest check only the prefix and that some reason
// follows it.
TEST_F(ReadJsonObject, FailsWithTheThreeMessages) {
  const std::string path = (dir_.path() / "toc.json").string();
  struct Case {
    std::string bytes;
    std::string prefix;
    bool exact;
  };
  const Case cases[] = {
      {"[1,2]", path + " 형식이 올바르지 않습니다.", true},
      {"\"text\"", path + " 형식이 올바르지 않습니다.", true},
      {"{\"Unit01\": {\"제목\": ", path + " 형식이 올바르지 않습니다: ", false},
      {"{\"a\":1,}", path + " 형식이 올바르지 않습니다: ", false},
      {"{} {}", path + " 형식이 올바르지 않습니다: ", false},
      {"{\"a\":1} // note", path + " 형식이 올바르지 않습니다: ", false},
      {"", path + " 형식이 올바르지 않습니다: ", false},
      {"{\"a\": 1e400}", path + " 형식이 올바르지 않습니다: ", false},  // beyond double
      {"{\"a\":\"\xFF\"}",
       path + " 을(를) 읽을 수 없습니다: 올바른 UTF-8이 아닙니다 (7번째 바이트)", true},
      {"{} \xC0", path + " 을(를) 읽을 수 없습니다: ", false},  // outside any string too
  };
  for (const auto& c : cases) {
    const auto read = read_json_object(file(c.bytes));
    ASSERT_FALSE(read) << c.bytes;
    if (c.exact) {
      EXPECT_EQ(read.error(), c.prefix);
    } else {
      EXPECT_TRUE(read.error().starts_with(c.prefix)) << read.error();
      EXPECT_GT(read.error().size(), c.prefix.size()) << "the reason is missing: " << read.error();
    }
  }
}

TEST_F(ReadJsonObject, RefusesNestingTooDeepToConvertSafely) {
  const auto nested = [](int depth) {
    return "{\"a\": " + std::string(depth, '[') + std::string(depth, ']') + "}";
  };
  // The limit is 512 levels, so 512 brackets inside the outer object make 513 and are refused.
  EXPECT_TRUE(read_json_object(file(nested(511))));  // 512 levels with the outer object
  EXPECT_FALSE(read_json_object(file(nested(512))));
  // Brackets inside strings are text, not nesting.
  EXPECT_TRUE(read_json_object(file("{\"a\": \"" + std::string(1000, '[') + "\\\"\"}")));
  // Very deep input is refused with a format message instead of exhausting the stack.
  const auto deep = read_json_object(file(nested(200000)));
  ASSERT_FALSE(deep);
  EXPECT_TRUE(deep.error().starts_with((dir_.path() / "toc.json").string() +
                                       " 형식이 올바르지 않습니다: "));
}

TEST_F(ReadJsonObject, ParseFailureNamesThePosition) {
  const auto read = read_json_object(file("{\n\"a\": [1,,2]}"));
  ASSERT_FALSE(read);
  EXPECT_NE(read.error().find("line 2, column 9"), std::string::npos) << read.error();
}

TEST_F(ReadJsonObject, MissingFileCarriesTheSystemReason) {
  const auto read = read_json_object(dir_.path() / "none.json");
  ASSERT_FALSE(read);
  EXPECT_EQ(read.error(), (dir_.path() / "none.json").string() +
                              " 을(를) 읽을 수 없습니다: No such file or directory");
}

// Only regular entries directly in the folder are listed. The subfolder's file is left out, as are
// a symlink to a listed file and a dangling symlink. The expected order comes from the same
// directory listing, not from sorting.
TEST(ListFiles, PlainFilesOnlyInListingOrder) {
  DataFolder folder;
  folder.audio("Unit01_1.mp3").audio("Unit01_2.mp3").audio("sub/Unit01_3.mp3");
  fs::create_symlink(folder.audio_path("Unit01_1.mp3"), folder.audio_path("Unit01_4.mp3"));
  fs::create_symlink(folder.root() / "nowhere", folder.audio_path("Unit01_5.mp3"));

  std::vector<std::string> expected;
  for (const auto& name : testing::listed_names(folder.root() / "mp3")) {
    if (name == "Unit01_1.mp3" || name == "Unit01_2.mp3") expected.push_back(name);
  }
  std::vector<std::string> names;
  for (const auto& file : list_files(folder.root() / "mp3")) {
    names.push_back(file.name);
    EXPECT_EQ(file.path, folder.audio_path(file.name));
  }
  EXPECT_EQ(names, expected);
  EXPECT_TRUE(list_files(folder.root() / "missing").empty());
  // A missing path and a path to a file both give an empty list instead of an error.
  EXPECT_TRUE(list_files(folder.audio_path("Unit01_1.mp3")).empty());  // a file, not a folder
}

}  // namespace
}  // namespace tovek
