/*
 * Decides whether the page may hand an address to the default browser. It extracts the scheme and
 * compares it with the fixed list in the shell configuration.
 */
#include "shell/url_policy.h"

#include <algorithm>
#include <cctype>

#include "shell/shell_config.h"

namespace tovek {
namespace {

bool is_alpha(char c) {
  return std::isalpha(static_cast<unsigned char>(c)) != 0;
}

bool is_scheme_char(char c) {
  return is_alpha(c) || std::isdigit(static_cast<unsigned char>(c)) != 0 || c == '+' || c == '-' ||
         c == '.';
}

}  // namespace

std::optional<std::string> url_scheme(std::string_view url) {
  const auto colon = url.find(':');
  // A colon at position 0 means an empty scheme, as in ":x", which is refused.
  if (colon == std::string_view::npos || colon == 0) return std::nullopt;
  const auto scheme = url.substr(0, colon);
  if (!is_alpha(scheme.front()) || !std::ranges::all_of(scheme, is_scheme_char)) {
    return std::nullopt;
  }
  std::string lower(scheme);
  std::ranges::transform(lower, lower.begin(),
                         [](char c) { return static_cast<char>(std::tolower(c)); });
  return lower;
}

bool is_openable_url(std::string_view url) {
  const auto scheme = url_scheme(url);
  // Exact comparison with the lower-cased scheme, so "file" and "javascript" are refused.
  return scheme && std::ranges::find(shell_config::kOpenableSchemes, *scheme) !=
                       shell_config::kOpenableSchemes.end();
}

}  // namespace tovek
