#pragma once

#include <cstddef>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace tovek {

// A path as UTF-8 text for JSON and messages; bytes that are not valid UTF-8 become U+FFFD.
std::string path_text(const std::filesystem::path& path);

// `bytes` with every ill-formed UTF-8 sequence replaced by U+FFFD.
std::string valid_utf8(std::string_view bytes);

// True when `bytes` is well-formed UTF-8 throughout.
bool is_valid_utf8(std::string_view bytes);

// The byte offset of the first ill-formed UTF-8 sequence, or none when `bytes` is well-formed.
std::optional<std::size_t> invalid_utf8_offset(std::string_view bytes);

}  // namespace tovek
