/*
 * Tests that accepted answers are read from a unit's properties and handed to its sentences. An
 * entry survives only if its key is a positive whole sentence number (leading zeros allowed) and
 * its value is an array; inside the array only non-blank strings are kept, trimmed. read_back
 * flattens the result into one string so each case compares with a single literal. The library
 * test checks that answers reach only sentences the unit really has.
 */
#include <gtest/gtest.h>

#include "library/accepted_answers.h"
#include "library/library.h"
#include "support/data_folder.h"

namespace tovek {
namespace {

using testing::DataFolder;

// The valid answers as compact JSON, sentence by sentence from 1 to `count`.
std::string read_back(const char* properties, std::uint32_t count) {
  const Json parsed = Json::parse(properties);
  const AcceptedAnswers answers = accepted_answers(&parsed);
  std::string out;
  for (std::uint32_t n = 1; n <= count; ++n) {
    // A sentence with no entry prints "-", so a missing key and a key whose strings were all
    // dropped look the same here.
    const auto it = answers.find(n);
    out += std::to_string(n) + "=" + (it == answers.end() ? "-" : it->second.dump()) + ";";
  }
  return out;
}

// "01" counts as sentence 1. Zero, negative, fractional, space-led, empty, too large and mixed
// keys are all dropped. Non-array values are dropped too, and an array with nothing valid left
// leaves no entry at all.
TEST(AcceptedAnswers, KeepsOnlyTheValidPart) {
  const std::pair<const char*, const char*> cases[] = {
      {R"({"허용답안": {"1": ["A."], "3": [" B. ", "C."]}})", R"(1=["A."];2=-;3=["B.","C."];)"},
      {R"({"허용답안": {"01": ["Leading zero."]}})", R"(1=["Leading zero."];2=-;3=-;)"},
      {R"({"허용답안": ["A."]})", "1=-;2=-;3=-;"},
      {R"({"허용답안": "A."})", "1=-;2=-;3=-;"},
      {R"({"허용답안": null})", "1=-;2=-;3=-;"},
      {R"({"제목": "x"})", "1=-;2=-;3=-;"},
      {R"({"허용답안": {"0": ["A."], "-1": ["B."], "1.0": ["C."], " 2": ["D."], "x": ["E."],
           "99999999999": ["F."], "": ["G."], "3a": ["H."]}})",
       "1=-;2=-;3=-;"},
      {R"({"허용답안": {"1": "A.", "2": {"a": "B."}, "3": null}})", "1=-;2=-;3=-;"},
      {R"({"허용답안": {"1": [3, null, ["A."], {"a": 1}, "  ", ""], "2": [true, "B."]}})",
       R"(1=-;2=["B."];3=-;)"},
      {R"({"허용답안": {"2": []}})", "1=-;2=-;3=-;"},
  };
  for (const auto& [properties, expected] : cases) {
    EXPECT_EQ(read_back(properties, 3), expected) << properties;
  }
  // A null properties pointer is accepted and yields an empty map.
  EXPECT_TRUE(accepted_answers(nullptr).empty());
}

TEST(AcceptedAnswers, TheLibraryGivesThemToTheirSentencesOnly) {
  DataFolder folder;
  folder
      .toc(R"({"Unit01": {"제목": "t", "강의영상": "",
                          "허용답안": {"2": ["I saw it.", 5], "3": ["Out of range."], "x": ["No."]}},
               "Unit02": {"허용답안": {"1": [7]}}})")
      .units(R"({"Unit01": [{"가": "A."}, {"나": "I watched it."}], "Unit02": [{"다": "C."}]})");
  auto library = get_library(folder.root());
  ASSERT_TRUE(library) << library.error();
  EXPECT_EQ((*library)["units"][0]["sentences"].dump(),
            R"([{"ko":"가","en":"A.","audio":null},)"
            R"({"ko":"나","en":"I watched it.","audio":null,"accepted":["I saw it."]}])");
  EXPECT_EQ((*library)["units"][1]["sentences"].dump(), R"([{"ko":"다","en":"C.","audio":null}])");
}

}  // namespace
}  // namespace tovek
