/*
 * Matches the learner's kept answers against the library as it is now and arranges them in the
 * table of contents' layout. sentence_places indexes each library sentence by unit id, Korean and
 * English, giving its unit's position and its 1-based number. export_accepted looks up each
 * answer: unmatched ones are set aside whole, and matched ones go into maps ordered by unit
 * position and sentence number before the result object is built.
 */
#include "reviews/learner_answer_export.h"

#include <cstdint>
#include <map>
#include <string_view>
#include <tuple>
#include <utility>
#include <vector>

#include "library/library.h"
#include "reviews/learner_answers.h"

namespace tovek {
namespace {

constexpr char kAcceptedAnswers[] = "허용답안";

using SentenceKey = std::tuple<std::string, std::string, std::string>;  // unit, Korean, English

struct SentencePlace {
  std::size_t unit_order;
  std::uint32_t number;
};

// Where each sentence of the library stands; the first of two equal sentences of a unit wins,
// as on the page.
std::map<SentenceKey, SentencePlace> sentence_places(const Json& library,
                                                     std::vector<std::string>& unit_ids) {
  std::map<SentenceKey, SentencePlace> places;
  for (const auto& unit : library["units"]) {
    const auto& id = unit["id"].get_ref<const std::string&>();
    unit_ids.push_back(id);
    // Numbers count every sentence of the unit from 1, duplicates included, so the third sentence
    // is 3 even if an earlier one repeats.
    std::uint32_t number = 0;
    for (const auto& sentence : unit["sentences"]) {
      // try_emplace leaves an existing key untouched, so a repeated sentence keeps the place of
      // its first occurrence.
      places.try_emplace({id, sentence["ko"].get<std::string>(), sentence["en"].get<std::string>()},
                         SentencePlace{unit_ids.size() - 1, ++number});
    }
  }
  return places;
}

}  // namespace

std::expected<AcceptedExport, std::string> export_accepted(const std::filesystem::path& data_dir) {
  auto answers = learner_answers(data_dir);
  if (!answers) return std::unexpected(answers.error());
  auto library = get_library(data_dir);
  if (!library) return std::unexpected(library.error());

  std::vector<std::string> unit_ids;
  const auto places = sentence_places(*library, unit_ids);
  // Unit order → sentence number → answers, oldest first (the order they were listed in).
  std::map<std::size_t, std::map<std::uint32_t, Json>> found;
  AcceptedExport exported;
  for (auto& entry : *answers) {
    const auto place =
        places.find({entry["unit"].get<std::string>(), entry["korean"].get<std::string>(),
                     entry["english"].get<std::string>()});
    if (place == places.end()) {
      exported.not_in_library.push_back(std::move(entry));
      continue;
    }
    // Answers come oldest first from learner_answers, so push_back keeps that order within each
    // sentence.
    found[place->second.unit_order][place->second.number].push_back(entry["answer"]);
    ++exported.answers;
  }
  for (auto& [unit_order, sentences] : found) {
    Json table = Json::object();
    // Sentence numbers become object keys as decimal text, e.g. 8 gives "8".
    for (auto& [number, texts] : sentences) table[std::to_string(number)] = std::move(texts);
    // unit_ids turns the stored position back into the library's unit id.
    exported.units[unit_ids[unit_order]] = {{kAcceptedAnswers, std::move(table)}};
  }
  return exported;
}

}  // namespace tovek
