/*
 * Unit tests for shared helpers: JSON text formatting, UTF-8 checking and repair of path text,
 * atomic file writes and copies, and local-time stamps and day boundaries. File tests run inside a
 * TempDir and check their results with read_file and listed_names. The last test sets the process
 * time zone through TZ for each case and puts back the earlier value afterwards, so later tests
 * see the zone they started with.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <regex>

#include "common/file_bytes.h"
#include "common/json_style.h"
#include "common/local_time.h"
#include "common/path_text.h"
#include "common/write_atomic.h"
#include "support/data_folder.h"

namespace tovek {
namespace {

namespace fs = std::filesystem;
using testing::listed_names;
using testing::read_file;
using testing::TempDir;
using testing::write_file;

// Empty containers stay inline, nested arrays and objects indent two spaces per level, non-ASCII
// keys stay raw UTF-8 rather than escaped, and no newline follows the closing brace.
TEST(JsonStyle, WritesTwoSpaceIndentUnescapedUtf8WithoutTrailingNewline) {
  const auto document =
      Json::parse(R"({"학습결과":[{"유닛명":"Unit01","n":3}],"e":{},"a":[],"z":null})");
  EXPECT_EQ(to_json_text(document),
            "{\n"
            "  \"학습결과\": [\n"
            "    {\n"
            "      \"유닛명\": \"Unit01\",\n"
            "      \"n\": 3\n"
            "    }\n"
            "  ],\n"
            "  \"e\": {},\n"
            "  \"a\": [],\n"
            "  \"z\": null\n"
            "}");
  // An empty object alone is written on one line.
  EXPECT_EQ(to_json_text(Json::object()), "{}");
}

// Members come out in insertion order, b before a, so keys are not sorted; the one invalid byte
// becomes the three-byte replacement character in the compact output.
TEST(JsonStyle, KeepsMemberOrderAndReplacesIllFormedText) {
  Json document = Json::object();
  document["b"] = 1;
  document["a"] = std::string("x\xFFy");
  EXPECT_EQ(to_json_line(document), "{\"b\":1,\"a\":\"x\xEF\xBF\xBDy\"}");
}

TEST(PathText, ReplacesEachIllFormedSequenceByOneReplacementCharacter) {
  struct Case {
    std::string bytes;
    std::string text;
  };
  // The encoded surrogate expects three replacements and the overlong form two, one per byte,
  // while the truncated pair collapses into a single replacement.
  const Case cases[] = {
      {"/data/유닛", "/data/유닛"},
      {"a\xFF"
       "b",
       "a\xEF\xBF\xBD"
       "b"},
      {"\xE1\x9A", "\xEF\xBF\xBD"},                              // truncated three-byte sequence
      {"\xED\xA0\x80", "\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD"},  // encoded surrogate
      {"\xC0\xAF", "\xEF\xBF\xBD\xEF\xBF\xBD"},                  // overlong form
  };
  for (const auto& c : cases) {
    EXPECT_EQ(path_text(fs::path(c.bytes)), c.text) << c.bytes;
    // Input counts as valid exactly when it comes back unchanged, so only the first case is
    // expected to pass is_valid_utf8.
    EXPECT_EQ(is_valid_utf8(c.bytes), c.bytes == c.text);
  }
  // The offset points at the first byte of the incomplete sequence, index 2 after "ab"; a complete
  // sequence gives an empty result, which tests false.
  EXPECT_EQ(invalid_utf8_offset("ab\xE2\x82"), 2u);
  EXPECT_FALSE(invalid_utf8_offset("\xE2\x82\xAC"));
}

TEST(WriteAtomic, CreatesFoldersReplacesTargetAndLeavesNoSibling) {
  TempDir dir;
  const auto target = dir.path() / "a" / "b" / "status.json";
  // The first write has to create both missing parent folders; the second must replace the first.
  ASSERT_TRUE(write_atomic(target, "first"));
  ASSERT_TRUE(write_atomic(target, "second"));
  EXPECT_EQ(read_file(target), "second");
  // Only the target may be listed afterwards, so no temporary sibling is left behind.
  EXPECT_EQ(listed_names(dir.path() / "a" / "b"), std::vector<std::string>{"status.json"});
}

TEST(WriteAtomic, FailureKeepsTheTargetAndReportsTheSystemError) {
  TempDir dir;
  // A folder where the file should go: the rename cannot replace it.
  fs::create_directories(dir.path() / "status.json" / "inside");
  // The rename onto a non-empty directory fails, and the result carries the error text instead of
  // a value.
  const auto written = write_atomic(dir.path() / "status.json", "new");
  ASSERT_FALSE(written);
  EXPECT_FALSE(written.error().empty());
  EXPECT_TRUE(fs::is_directory(dir.path() / "status.json"));

  // A plain file where the folder should go.
  write_file(dir.path() / "plain", "keep");
  // A folder cannot be created below a plain file, and that file keeps its bytes.
  EXPECT_FALSE(write_atomic(dir.path() / "plain" / "x.json", "new"));
  EXPECT_EQ(read_file(dir.path() / "plain"), "keep");
}

TEST(FileBytes, CopiesByteForByteAndReportsMissingSource) {
  TempDir dir;
  // The length is given explicitly so the embedded zero byte is kept rather than ending the
  // string; the copy must match all six bytes.
  const std::string bytes("\xEF\xBB\xBF{\0\xFF}", 6);
  write_file(dir.path() / "from.json", bytes);
  ASSERT_TRUE(copy_file_atomic(dir.path() / "from.json", dir.path() / "to.json"));
  EXPECT_EQ(read_file(dir.path() / "to.json"), bytes);

  const auto missing = read_file_bytes(dir.path() / "none.json");
  ASSERT_FALSE(missing);
  // A missing source is an error whose text is the system's message for a missing file.
  EXPECT_EQ(missing.error(), "No such file or directory");
}

TEST(LocalTime, StampAndRecordTimeHaveTheirFixedShapes) {
  // The clock moves between runs, so only the shape is checked: eight digits, a dash, six digits;
  // then date and time with their separators.
  EXPECT_TRUE(std::regex_match(file_stamp(), std::regex(R"(\d{8}-\d{6})")));
  EXPECT_TRUE(std::regex_match(local_time_text(), std::regex(R"(\d{4}-\d\d-\d\d \d\d:\d\d:\d\d)")));
}

// Days of 24, 23 and 25 hours, a midnight that never happens and one that happens twice.
TEST(LocalTime, EndOfTheLocalDayIsTheLastMillisecondBeforeTheNextOne) {
  struct Case {
    const char* zone;
    std::int64_t time;
    std::int64_t end;
  };
  const Case cases[] = {
      {"Asia/Seoul", 1797406980000, 1797433199999},         // 2026-12-16 16:43
      {"Asia/Seoul", 1797433199999, 1797433199999},         // its last millisecond
      {"Asia/Seoul", 1797433200000, 1797519599999},         // the next midnight
      {"America/New_York", 1772985600000, 1773028799999},   // summer time begins
      {"America/Sao_Paulo", 1541257200000, 1541300399999},  // the next midnight is skipped
      {"America/Sao_Paulo", 1550325600000, 1550372399999},  // the evening repeats an hour
      {"UTC", -500, -1},
  };
  // The old TZ is copied into a string now, because the pointer getenv returned may be overwritten
  // by the setenv calls below.
  const char* saved = std::getenv("TZ");
  const std::string saved_zone = saved != nullptr ? saved : "";
  for (const auto& c : cases) {
    ::setenv("TZ", c.zone, 1);
    ::tzset();
    // Each expected end is one millisecond before the next local midnight, so a time already at
    // its last millisecond maps to itself and the pre-epoch UTC time -500 maps to -1.
    EXPECT_EQ(end_of_local_day_ms(c.time), c.end) << c.zone << " " << c.time;
  }
  // Puts back the saved zone, or removes TZ if it was unset, and calls tzset again so the C
  // library rereads it.
  if (saved != nullptr) {
    ::setenv("TZ", saved_zone.c_str(), 1);
  } else {
    ::unsetenv("TZ");
  }
  ::tzset();
}

}  // namespace
}  // namespace tovek
