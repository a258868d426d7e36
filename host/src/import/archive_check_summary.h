#pragma once

#include <string>

#include "common/json.h"

namespace tovek {

// A few lines of Korean for a person at a terminal, from a report of check_archive: what the
// import would add and change, then each kind of finding with its first cases.
std::string archive_check_summary(const Json& report);

}  // namespace tovek
