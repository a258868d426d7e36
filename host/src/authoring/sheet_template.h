#pragma once

#include <string_view>

namespace tovek {

// The overview sheet template of the shipped data (data/sheet/sheet.svg), built into the program
// so a made unit's sheet looks like the shipped ones. Placeholders are `$name`.
std::string_view sheet_template();

}  // namespace tovek
