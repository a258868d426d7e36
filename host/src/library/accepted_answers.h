#pragma once

#include <cstdint>
#include <unordered_map>

#include "common/json.h"

namespace tovek {

// Sentence number (counting from 1) → array of further English texts (or answer patterns)
// graded as right.
using AcceptedAnswers = std::unordered_map<std::uint32_t, Json>;

// The valid part of a unit's "허용답안" table-of-contents property. Content authors write it by
// hand, so anything malformed (not an object, a name that is not a decimal number from 1, a value
// that is not an array, elements that are not text or are blank) is left out rather than refused;
// a sentence is listed only with at least one text. `properties` may be null.
AcceptedAnswers accepted_answers(const Json* properties);

// The valid part of a unit's "답안패턴" property, read the same way; a pattern the syntax check
// refuses (see answer_patterns.h) is left out. The texts are kept as written.
AcceptedAnswers answer_patterns(const Json* properties);

}  // namespace tovek
