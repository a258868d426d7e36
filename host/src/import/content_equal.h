#pragma once

#include "common/json.h"

namespace tovek {

// Whether an imported unit changes what the data folder holds. Stricter than Json's own `==` in
// one way (1 and 1.0 differ: the file text would change) and looser in another (members of an
// object may stand in any order).
bool content_equal(const Json& a, const Json& b);

}  // namespace tovek
