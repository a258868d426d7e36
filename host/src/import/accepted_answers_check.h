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

// Checks a unit's "답안패턴" value the same way, and each pattern's syntax. Appends
// {unit, sentence, index, position, reason} for every pattern that is malformed (reason as
// pattern_problem_name, or "notText" for an element that is no text, then without position), and
// {unit, sentence, reason} for a member that is "malformed" or names "noSentence". `sentence` is
// the number where the member name is one, else the name as written, null when the value is no
// object.
void check_answer_patterns(const std::string& unit, const Json& patterns,
                           std::size_t sentence_count, Json& findings);

// One finding of check_answer_patterns in Korean words, for the report's summary.
std::string describe_pattern_finding(const Json& finding);

}  // namespace tovek
