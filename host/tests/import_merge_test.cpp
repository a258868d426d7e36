/*
 * Tests the comparison the import uses to decide whether content changed, and the merge of an
 * imported table of contents or units document into the folder's copy. merge_and_commit stages the
 * merge into a StagedFiles set and only then commits it. It passes back the added and updated
 * counts, or the first error from either step. The cases cover repeated unit spellings, the fixed
 * rewrite style, a file that cannot be read and a file that is not valid UTF-8.
 */
#include <gtest/gtest.h>

#include "import/content_equal.h"
#include "import/merge_content.h"
#include "support/data_folder.h"

namespace tovek {
namespace {

namespace fs = std::filesystem;
using testing::DataFolder;

// The merge staged and committed on its own, as the import does with its other files.
std::expected<MergeCounts, std::string> merge_and_commit(const fs::path& file,
                                                         const Json& imported) {
  // Writes gather in staged and reach the folder only on commit. If staging fails, the function
  // returns before commit, so the folder stays as it was.
  StagedFiles staged;
  auto counts = stage_content_merge(file, imported, staged);
  if (!counts) return counts;
  // A failed commit passes on only its reason text, so both failure paths give the caller a plain
  // string.
  if (auto committed = staged.commit(); !committed)
    return std::unexpected(committed.error().reason);
  return counts;
}

// From the table: an integer and a float differ even when equal in value, while two floats of
// equal value match. Object members may come in any order, but array elements may not.
TEST(ContentEqual, FollowsTheFileTextNotJsonEquality) {
  const struct {
    const char* a;
    const char* b;
    bool equal;
  } cases[] = {
      {"1", "1", true},
      {"1", "1.0", false},
      {"1.0", "1.00", true},
      {"-1", "1", false},
      {"true", "1", false},
      {"\"1\"", "1", false},
      {"null", "null", true},
      {"{}", "[]", false},
      {R"({"a": 1, "b": [2, 3]})", R"({"b": [2, 3], "a": 1})", true},
      {R"({"a": 1})", R"({"a": 1, "b": 1})", false},
      {R"({"a": 1, "b": 1})", R"({"a": 1, "c": 1})", false},
      {"[1, 2]", "[2, 1]", false},
      {"[1, 2]", "[1, 2, 3]", false},
      {R"([{"안녕": "Hi.", "n": [1, {"x": 2}]}])", R"([{"n": [1, {"x": 2}], "안녕": "Hi."}])",
       true},
      {R"([{"n": [1, {"x": 2}]}])", R"([{"n": [1, {"x": 2.0}]}])", false},
  };
  // Each pair is checked in both orders, so content_equal must give the same answer whichever side
  // comes first.
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.a) + " vs " + c.b);
    EXPECT_EQ(content_equal(Json::parse(c.a), Json::parse(c.b)), c.equal);
    EXPECT_EQ(content_equal(Json::parse(c.b), Json::parse(c.a)), c.equal);
  }
}

// First case: "Unit05" is added (added 1). "unit5" then names the same unit and replaces the 1 it
// left with 2 (updated 1). In the second case, "unit1" brings back the 1 already written, so only
// one update counts.
TEST(MergeContentFile, RepeatedUnitInTheArchiveIsComparedWithWhatTheFirstLeft) {
  const struct {
    const char* folder;
    const char* imported;
    std::size_t added;
    std::size_t updated;
    const char* result;
  } cases[] = {
      {"{}", R"({"Unit05": 1, "unit5": 2})", 1, 1, R"({"Unit05": 2})"},
      {R"({"Unit01": 0})", R"({"Unit01": 1, "unit1": 1})", 0, 1, R"({"Unit01": 1})"},
      {R"({"Unit01": 0})", R"({"Unit01": 1, "unit1": 2})", 0, 2, R"({"Unit01": 2})"},
      // Two spellings of one unit in the folder: the first place keeps the last value.
      {R"({"unit 1": "a", "Intro": "b", "Unit01": "c"})", R"({"Unit02": "d"})", 1, 0,
       R"({"Unit01": "c", "Intro": "b", "Unit02": "d"})"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.imported);
    DataFolder folder;
    folder.toc(c.folder);

    const auto counts = merge_and_commit(folder.data_file("toc.json"), Json::parse(c.imported));

    ASSERT_TRUE(counts) << counts.error();
    EXPECT_EQ(counts->added, c.added);
    EXPECT_EQ(counts->updated, c.updated);
    // The file and the expected result are both parsed and dumped, so only the values are
    // compared, not the file's spacing.
    EXPECT_EQ(Json::parse(folder.read("data/toc.json")).dump(), Json::parse(c.result).dump());
  }
}

TEST(MergeContentFile, RewritesInTheHostStyleEvenWhenNothingChanged) {
  DataFolder folder;
  // A UTF-8 byte-order mark and compact text. The merge finds nothing new, yet it still rewrites
  // the file with two-space indentation and no mark.
  folder.units("\xEF\xBB\xBF{\"Unit01\":[{\"가\":\"A.\"}]}");

  const auto counts = merge_and_commit(folder.data_file("units.json"),
                                       Json::parse(R"({"Unit01": [{"가": "A."}]})"));

  ASSERT_TRUE(counts) << counts.error();
  EXPECT_EQ(counts->added + counts->updated, 0u);
  EXPECT_EQ(folder.read("data/units.json"),
            "{\n  \"Unit01\": [\n    {\n      \"가\": \"A.\"\n    }\n  ]\n}");
}

TEST(MergeContentFile, FileThatCannotEvenBeReadStopsTheMergeUntouched) {
  DataFolder folder;
  // A folder at the path of toc.json makes the file unreadable. The error must begin with the
  // path, and the data folder must still list only toc.json.
  fs::create_directories(folder.data_file("toc.json"));

  const auto counts = merge_and_commit(folder.data_file("toc.json"), Json::parse("{}"));

  ASSERT_FALSE(counts);
  EXPECT_EQ(
      counts.error().rfind(folder.data_file("toc.json").string() + " 을(를) 읽을 수 없습니다: ", 0),
      0u)
      << counts.error();
  EXPECT_EQ(testing::listed_names(folder.root() / "data"), std::vector<std::string>{"toc.json"});
}

TEST(MergeContentFile, InvalidUtf8FileIsSetAsideByteForByte) {
  DataFolder folder;
  // The lone 0xE9 bytes are not valid UTF-8, so this file cannot be read as JSON text.
  const std::string latin1 = "{\"Unit01\": {\"\xE9t\xE9\": 1}}";
  folder.toc(latin1);

  const auto counts =
      merge_and_commit(folder.data_file("toc.json"), Json::parse(R"({"Unit02": {}})"));

  ASSERT_TRUE(counts) << counts.error();
  // The unreadable content counts as nothing, so Unit02 is added and becomes the whole file. The
  // original bytes must reappear unchanged in a file whose name starts with "toc.corrupt-".
  EXPECT_EQ(counts->added, 1u);
  EXPECT_EQ(folder.read("data/toc.json"), "{\n  \"Unit02\": {}\n}");
  bool kept = false;
  for (const auto& name : testing::listed_names(folder.root() / "data")) {
    if (name.starts_with("toc.corrupt-")) kept = folder.read("data/" + name) == latin1;
  }
  EXPECT_TRUE(kept);
}

}  // namespace
}  // namespace tovek
