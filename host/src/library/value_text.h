#pragma once

#include <string>

#include "common/json.h"

namespace tovek {

// A content value as text: a string gives its text, null gives "", anything else its compact
// JSON text (the number 3 gives "3"). Content files type their values loosely.
std::string value_text(const Json& value);

}  // namespace tovek
