/*
 * Converts a loosely typed content value to text, falling back on compact JSON.
 */
#include "library/value_text.h"

#include "common/json_style.h"

namespace tovek {

std::string value_text(const Json& value) {
  if (value.is_string()) return value.get<std::string>();
  if (value.is_null()) return {};
  return to_json_line(value);
}

}  // namespace tovek
