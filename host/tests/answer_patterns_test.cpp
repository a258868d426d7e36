#include "library/answer_patterns.h"

#include <gtest/gtest.h>

#include "import/accepted_answers_check.h"
#include "library/library.h"
#include "support/data_folder.h"

namespace tovek {
namespace {

using testing::DataFolder;

// "ok", or the reason's name and the position, e.g. "gluedGroup@5".
std::string verdict(std::string_view pattern) {
  const auto error = check_answer_pattern(pattern);
  if (!error) return "ok";
  return std::string(pattern_problem_name(error->problem)) + "@" + std::to_string(error->position);
}

std::string nested(std::size_t depth) {
  return std::string(depth, '(') + "a" + std::string(depth, ')') + " b";
}

TEST(AnswerPatterns, CheckerNamesTheProblemAndWhereItIs) {
  const std::pair<std::string, std::string> cases[] = {
      // Well formed: literals, alternatives, optional parts, empty alternatives, nesting.
      {"I've lost my bag.", "ok"},
      {"[I lost|I've lost] my [bag|suitcase] (again).", "ok"},
      {"[I|We] [will|('re|are) going to] visit (my|our) grandparents", "ok"},
      {"[Can|Could|May] I borrow your pen (please)?", "ok"},
      {"I [walk|walks|] home", "ok"},
      {"[walk|walks]", "ok"},
      {"\"(Really)\" she said.", "ok"},  // punctuation beside a group is no glue
      {"Tom's [car|bike]", "ok"},
      {"[I|we]'ll go", "ok"},
      {"café [au lait|noir]", "ok"},
      {nested(8), "ok"},
      {std::string(1000, 'a'), "ok"},
      {std::string(500, 'a') + std::string(500, ' '), "ok"},
      // Brackets: left open (the opening one is named), closed by the other kind, closing nothing.
      {"I [lost my bag", "unbalanced@3"},
      {"[a (b", "unbalanced@4"},
      {"I [lost) my bag", "unbalanced@8"},
      {"I lost] my bag", "unbalanced@7"},
      {"(a)) b", "unbalanced@4"},
      // A bar outside any group.
      {"I lost | my bag", "barOutsideGroup@8"},
      {"[a] | b", "barOutsideGroup@5"},
      // Groups against letters or digits, on either side.
      {"walk(s) home", "gluedGroup@5"},
      {"(a)bc", "gluedGroup@3"},
      {"room[1|2]", "gluedGroup@5"},
      {"[I|we]ll go", "gluedGroup@6"},
      {"값(a) b", "gluedGroup@2"},  // positions count code points, not bytes
      // Every reading empty: the pattern never asks for a word.
      {"", "matchesNothing@1"},
      {"   ", "matchesNothing@1"},
      {"(again)", "matchesNothing@1"},
      {"(a) (b|c).", "matchesNothing@1"},
      {"[a|]", "matchesNothing@1"},
      {"[|]", "matchesNothing@1"},
      {"[(a)|b]", "matchesNothing@1"},
      {"?!", "matchesNothing@1"},
      // Limits.
      {nested(9), "tooDeep@9"},
      {"é" + std::string(1000, 'a'), "tooLong@1001"},
      {std::string(1001, ' '), "tooLong@1001"},
  };
  for (const auto& [pattern, expected] : cases) {
    EXPECT_EQ(verdict(pattern), expected) << pattern;
  }
}

TEST(AnswerPatterns, ArchiveCheckListsEachMalformedPatternWithItsPlace) {
  const std::pair<const char*, const char*> cases[] = {
      {R"({"1": ["[a|b] c"], "2": []})", "[]"},
      {R"j({"2": ["ok", "walk(s)", 7]})j",
       R"([{"unit": "U", "sentence": 2, "index": 1, "position": 5, "reason": "gluedGroup"},
           {"unit": "U", "sentence": 2, "index": 2, "reason": "notText"}])"},
      {R"({"3": ["[a"]})", R"([{"unit": "U", "sentence": 3, "reason": "noSentence"}])"},
      {R"({"01": ["a"], "x": ["a"], "1": "a"})",
       R"([{"unit": "U", "sentence": "01", "reason": "malformed"},
           {"unit": "U", "sentence": "x", "reason": "malformed"},
           {"unit": "U", "sentence": 1, "reason": "malformed"}])"},
      {R"(["a"])", R"([{"unit": "U", "sentence": null, "reason": "malformed"}])"},
  };
  for (const auto& [patterns, expected] : cases) {
    Json findings = Json::array();
    check_answer_patterns("U", Json::parse(patterns), 2, findings);
    EXPECT_EQ(findings, Json::parse(expected)) << patterns;
  }
  EXPECT_EQ(describe_pattern_finding(Json::parse(
                R"({"unit": "Unit04", "sentence": 8, "index": 0, "position": 12,
                    "reason": "unbalanced"})")),
            "Unit04 8번 1째 12번째 글자 (괄호 짝이 맞지 않음)");
}

// The library hands on the valid patterns only, after the accepted answers; an older reader's
// "허용답안" is untouched by them.
TEST(AnswerPatterns, LibraryGivesTheValidPatternsToTheirSentences) {
  DataFolder folder;
  folder
      .toc(R"j({"Unit01": {"제목": "t", "허용답안": {"2": ["I saw it."]},
                          "답안패턴": {"1": ["(So) [A|B].", "walk(s)", 3],
                                      "2": ["I [saw|watched] it."], "2 ": ["x"],
                                      "5": ["[Far|Away]"]}},
               "Unit02": {"답안패턴": {"1": ["(none)"]}}})j")
      .units(R"({"Unit01": [{"가": "A."}, {"나": "I watched it."}], "Unit02": [{"다": "C."}]})");
  auto library = get_library(folder.root());
  ASSERT_TRUE(library) << library.error();
  EXPECT_EQ((*library)["units"][0]["sentences"].dump(),
            R"([{"ko":"가","en":"A.","audio":null,"patterns":["(So) [A|B]."]},)"
            R"({"ko":"나","en":"I watched it.","audio":null,"accepted":["I saw it."],)"
            R"("patterns":["I [saw|watched] it."]}])");
  EXPECT_EQ((*library)["units"][1]["sentences"].dump(), R"([{"ko":"다","en":"C.","audio":null}])");
}

}  // namespace
}  // namespace tovek
