#pragma once

#include <string>
#include <string_view>

namespace tovek {

// Appends `text` as a JSON string exactly as to_json_line writes it: UTF-8 unescaped, quotes,
// backslashes and control characters escaped, ill-formed UTF-8 replaced by U+FFFD.
void append_json_string(std::string& out, std::string_view text);

// The same for text known to be valid UTF-8 (read back from a store that only ever took text
// parsed from JSON), which is escaped without being checked first.
void append_valid_json_string(std::string& out, std::string_view text);

// The same for a string made of two valid UTF-8 parts (a folder's text and a file name), written
// without joining them first.
void append_json_string(std::string& out, std::string_view head, std::string_view tail);

}  // namespace tovek
