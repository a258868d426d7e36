#pragma once

#include <string>

#include "common/json.h"

namespace tovek {

// The one writing style of every JSON file the host writes: two-space indent, one member or
// element per line, ": " between name and value, UTF-8 unescaped, no BOM, no trailing newline.
std::string to_json_text(const Json& value);

// A single line, for results handed over the command channel and printed by the CLI.
std::string to_json_line(const Json& value);

}  // namespace tovek
