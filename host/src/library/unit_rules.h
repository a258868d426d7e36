#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace tovek {

std::optional<std::uint32_t> unit_number(std::string_view id);
std::string unit_key(std::string_view id);
std::string_view trim_white_space(std::string_view text);  // the Unicode White_Space set

// Media file-name rules (images/UnitNN.ext, mp3/UnitNN_S.mp3): declared by the library owner.

}  // namespace tovek
