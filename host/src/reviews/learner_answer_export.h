#pragma once

#include <expected>
#include <filesystem>
#include <string>

#include "common/json.h"

namespace tovek {

// The learner's answers (see learner_answers.h) for the author of the units, so what learners
// rightly typed can go back into the content.
struct AcceptedExport {
  // In the table of contents' own layout, ready to merge: {"Unit04": {"허용답안": {"8": [...]}}},
  // units in library order, sentence numbers of the library as it is now, answers oldest first.
  Json units = Json::object();
  // Answers of sentences the library no longer holds (edited or removed), as listed by
  // get_learner_answers.
  Json not_in_library = Json::array();
  std::size_t answers = 0;  // the answers under `units`
};

std::expected<AcceptedExport, std::string> export_accepted(const std::filesystem::path& data_dir);

}  // namespace tovek
