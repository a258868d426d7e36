#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace tovek {

// The scheme of an absolute address, lower-cased (schemes are case-insensitive), or nothing when
// `url` does not begin with a well-formed scheme and ":".
std::optional<std::string> url_scheme(std::string_view url);

// True when the page may hand `url` to the default browser: http, https, mailto or tel only, so
// a page can never make the desktop open a local file or run a script address.
bool is_openable_url(std::string_view url);

}  // namespace tovek
