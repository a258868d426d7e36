#pragma once

#include <string>
#include <utility>
#include <vector>

#include "common/json.h"

namespace tovek {

// The members of an object value as the vector they are kept in. Looking a name up in an
// object, or adding one through operator[], walks every member; building an object of n members
// that way costs n² comparisons. These helpers append and tidy in one pass instead.
using JsonMembers = std::vector<std::pair<const std::string, Json>>;

JsonMembers& members_of(Json& object);

// Appends a member whose name the caller knows to be absent from `object`.
Json& append_new_member(Json& object, std::string name, Json value);

// Makes each name appear once, at its first place with its last value: what reading the same
// text with operator[] would give.
void merge_repeated_members(Json& object);

}  // namespace tovek
