/*
 * Turns a UnitDraft into its two archive entries: toc_entry builds the unit's toc.json object and
 * units_entry its sentence array for units.json. toc_entry files each fair answer as a literal
 * answer or a pattern by is_answer_pattern, keyed by one-based sentence number.
 */
#include "authoring/unit_content.h"

#include <algorithm>

namespace tovek {

bool is_answer_pattern(std::string_view answer) {
  // Any one of these five characters anywhere in the answer is enough to file it as a pattern.
  return answer.find_first_of("[]()|") != std::string_view::npos;
}

Json toc_entry(const UnitDraft& unit, bool learner_made) {
  Json entry = Json::object();
  entry["제목"] = unit.title;
  entry["강의영상"] = unit.video;
  Json literal = Json::object();
  Json patterns = Json::object();
  for (std::size_t i = 0; i < unit.sentences.size(); ++i) {
    const auto number = std::to_string(i + 1);
    for (const auto& answer : unit.sentences[i].answers) {
      // Indexing creates the sentence's member on first use, so a number appears only in the map
      // that receives one of its answers.
      Json& list = is_answer_pattern(answer) ? patterns[number] : literal[number];
      // A repeated answer within one sentence's list is kept once, at its first place.
      if (std::find(list.begin(), list.end(), Json(answer)) == list.end()) list.push_back(answer);
    }
  }
  // An empty map is left out of the entry rather than written as {}.
  if (!literal.empty()) entry["허용답안"] = std::move(literal);
  if (!patterns.empty()) entry["답안패턴"] = std::move(patterns);
  if (learner_made) {
    if (!unit.point.empty()) entry[std::string(kPointMember)] = unit.point;
    if (!unit.title_english.empty()) entry[std::string(kEnglishTitleMember)] = unit.title_english;
    entry[std::string(kLearnerMadeMember)] = true;
  }
  return entry;
}

Json units_entry(const UnitDraft& unit) {
  Json sentences = Json::array();
  for (const auto& sentence : unit.sentences) {
    sentences.push_back(Json{{sentence.korean, sentence.english}});
  }
  return sentences;
}

}  // namespace tovek
