/*
 * Compares two JSON values recursively: integers of either sign form as one kind and floats as
 * another, objects by member name regardless of order, and arrays element by element.
 */
#include "import/content_equal.h"

#include <algorithm>

namespace tovek {
namespace {

bool objects_equal(const Json& a, const Json& b) {
  // Equal sizes plus every member of a being found equal in b mean b holds no extra member, since
  // names within one object are unique.
  if (a.size() != b.size()) return false;
  return std::ranges::all_of(a.items(), [&b](const auto& member) {
    const auto other = b.find(member.key());
    return other != b.end() && content_equal(member.value(), *other);
  });
}

bool arrays_equal(const Json& a, const Json& b) {
  return std::ranges::equal(a, b, [](const Json& x, const Json& y) { return content_equal(x, y); });
}

// Integers are one kind whether the parser stored them signed or unsigned; floats another.
bool numbers_equal(const Json& a, const Json& b) {
  if (a.is_number_float() != b.is_number_float()) return false;
  if (a.is_number_float()) return a.get<double>() == b.get<double>();
  return a == b;
}

}  // namespace

bool content_equal(const Json& a, const Json& b) {
  // Numbers are checked before types because signed and unsigned integers are different JSON types
  // yet must compare equal.
  if (a.is_number() && b.is_number()) return numbers_equal(a, b);
  if (a.type() != b.type()) return false;
  if (a.is_object()) return objects_equal(a, b);
  if (a.is_array()) return arrays_equal(a, b);
  return a == b;
}

}  // namespace tovek
