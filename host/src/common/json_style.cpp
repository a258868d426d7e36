#include "common/json_style.h"

namespace tovek {

// Text that reached a Json value from outside may hold ill-formed UTF-8; writing must never
// throw over it, so such bytes become U+FFFD.
std::string to_json_text(const Json& value) {
  return value.dump(2, ' ', false, Json::error_handler_t::replace);
}

std::string to_json_line(const Json& value) {
  return value.dump(-1, ' ', false, Json::error_handler_t::replace);
}

}  // namespace tovek
