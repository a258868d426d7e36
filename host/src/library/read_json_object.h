#pragma once

#include <expected>
#include <filesystem>
#include <string>
#include <string_view>

#include "common/json.h"

namespace tovek {

// A content file's bytes, checked to be UTF-8 text whose arrays and objects nest no deeper than
// the readers can safely follow.
struct ContentText {
  std::string bytes;
  // The JSON text: the bytes without leading U+FEFF.
  std::string_view text() const;
};

// Reads a content file for parsing; fails with the unreadable-file or too-deep message.
std::expected<ContentText, std::string> read_content_text(const std::filesystem::path& file);

// The messages of a content file that does not parse, and of one whose value is not an object.
std::string content_parse_failure(const std::filesystem::path& file, const std::string& reason);
std::string content_not_object(const std::filesystem::path& file);

// Reads a content file as a JSON object (leading U+FEFF skipped, member order kept); fails with
// one of the three Korean messages of the data-folder rules.
std::expected<Json, std::string> read_json_object(const std::filesystem::path& file);

}  // namespace tovek
