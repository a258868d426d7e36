#pragma once

#include <expected>
#include <string>
#include <string_view>

#include "common/json.h"

namespace tovek {

// Copying, comparing, writing and destroying parsed values recurse once per level of nesting, so
// a few hundred kilobytes of "[" would overflow the stack. Real content files nest four levels
// deep, command arguments three; every JSON the host reads is refused past this depth.
inline constexpr int kMaxJsonNesting = 512;

// True when arrays and objects in `text` nest deeper than kMaxJsonNesting (brackets inside
// strings do not count). One pass over the bytes, without recursion.
bool json_nests_too_deep(std::string_view text);

// The Korean reason given for text that nests too deep.
std::string json_too_deep_reason();

// The parser's reason for refusing text, without its "[json.exception...]" tag.
std::string json_error_reason(const nlohmann::json::exception& error);

// Parses `text` (member order kept; a repeated name keeps its first place and its last value),
// in time linear in its size. Nesting deeper than kMaxJsonNesting is refused before a value that
// deep is built. The error is the reason: the Korean one for nesting, the parser's own for syntax.
std::expected<Json, std::string> parse_json(std::string_view text);

}  // namespace tovek
