/*
 * Reads one unit from the data folder's toc.json and units.json back into the editor's form.
 * unit_member finds the unit's value in each file by comparing unit_key of every member name with
 * the key. read_unit_draft then rebuilds the sentences from units.json and attaches to each one
 * the literal answers and patterns that toc.json lists under its one-based number.
 */
#include "authoring/unit_draft_read.h"

#include "authoring/unit_content.h"
#include "library/read_json_object.h"
#include "library/unit_rules.h"

namespace tovek {
namespace {

namespace fs = std::filesystem;

Json unit_member(const fs::path& file, const std::string& key) {
  if (!fs::exists(file)) return nullptr;
  auto content = read_json_object(file);
  // A file that exists but cannot be read is treated like a missing one, not as an error.
  if (!content) return nullptr;
  for (const auto& [name, value] : content->items()) {
    // The first member whose name matches the key wins.
    if (unit_key(name) == key) return value;
  }
  return nullptr;
}

std::string text_of(const Json& object, std::string_view member) {
  if (!object.is_object()) return {};
  const auto it = object.find(member);
  return it != object.end() && it->is_string() ? it->get<std::string>() : std::string();
}

// The texts listed for sentence `number` under `member` ("허용답안" or "답안패턴").
void add_answers(Json& answers, const Json& toc, std::string_view member, std::size_t number) {
  if (!toc.is_object() || !toc.contains(member) || !toc[std::string(member)].is_object()) return;
  const Json& by_sentence = toc[std::string(member)];
  const auto list = by_sentence.find(std::to_string(number));
  if (list == by_sentence.end() || !list->is_array()) return;
  for (const auto& text : *list) {
    if (text.is_string()) answers.push_back(text);
  }
}

}  // namespace

std::expected<Json, std::string> read_unit_draft(const fs::path& data_dir, const std::string& key) {
  const std::string unit = unit_key(key);
  const Json toc = unit_member(data_dir / "data" / "toc.json", unit);
  const Json pairs = unit_member(data_dir / "data" / "units.json", unit);
  // The unit is refused only when neither file holds it; either one alone is enough to open it.
  if (toc.is_null() && pairs.is_null()) {
    return std::unexpected("데이터 폴더에 없는 유닛입니다: " + unit);
  }
  Json sentences = Json::array();
  if (pairs.is_array()) {
    for (const auto& pair : pairs) {
      // A pair that is not a one-member object with English text is skipped, and numbering follows
      // the kept sentences: with the second pair skipped, the third is looked up as sentence 2.
      if (!pair.is_object() || pair.size() != 1 || !pair.begin().value().is_string()) continue;
      Json answers = Json::array();
      // Literal answers come first, then patterns, each in the file's order.
      add_answers(answers, toc, "허용답안", sentences.size() + 1);
      add_answers(answers, toc, "답안패턴", sentences.size() + 1);
      sentences.push_back(
          {{"ko", pair.begin().key()}, {"en", pair.begin().value()}, {"answers", answers}});
    }
  }
  const bool learner_made = toc.is_object() && toc.value(std::string(kLearnerMadeMember), false);
  // A member that is missing or not text comes out as an empty string.
  return Json{{"key", unit},
              {"title", text_of(toc, "제목")},
              {"titleEn", text_of(toc, kEnglishTitleMember)},
              {"point", text_of(toc, kPointMember)},
              {"video", text_of(toc, "강의영상")},
              {"learnerMade", learner_made},
              {"sentences", sentences}};
}

}  // namespace tovek
