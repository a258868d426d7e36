#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace tovek {

// The number of a unit identifier ("Unit01", "unit1", "Uni17", "UN 3" all name a unit by number),
// or none when the identifier carries no number that fits 32 bits.
std::optional<std::uint32_t> unit_number(std::string_view id);

// The canonical identifier: "Unit" + the number zero-padded to two digits, or the trimmed text
// when the identifier has no number. Units are the same exactly when their keys are equal.
std::string unit_key(std::string_view id);

// `text` without leading and trailing characters of the Unicode White_Space set.
std::string_view trim_white_space(std::string_view text);

// The unit number of an overview picture's file name (identifier + .jpg/.jpeg/.png, any case).
std::optional<std::uint32_t> image_unit(std::string_view file_name);

struct AudioKey {
  std::uint32_t unit;
  std::uint32_t sentence;
  bool numbered_copy;  // "Unit01_3 2.mp3": a copy of Unit01_3.mp3 that a plain file outranks
};

// Reads a recording's file name (identifier + "_" + sentence number + .mp3, any case).
std::optional<AudioKey> audio_key(std::string_view file_name);

}  // namespace tovek
