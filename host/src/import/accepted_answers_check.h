#pragma once

#include <cstddef>
#include <string>

#include "common/json.h"

namespace tovek {

// Checks a unit's "허용답안" value against its sentence count: an object whose member names are
// sentence numbers written plainly in decimal from 1 ("3", not "03") and whose values are arrays
// of English texts. Appends {unit, sentence, problem} to `findings` for every member that is
// malformed or names no sentence, and one with sentence null when the value is no object.
void check_accepted_answers(const std::string& unit, const Json& answers,
                            std::size_t sentence_count, Json& findings);

}  // namespace tovek
