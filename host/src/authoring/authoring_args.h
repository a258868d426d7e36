#pragma once

#include <expected>
#include <string>
#include <string_view>

#include "common/json.h"

namespace tovek {

// A text member of a command's argument object. Required ones fail with a Korean message naming
// the member; optional ones are empty when absent.
std::expected<std::string, std::string> required_text(const Json& args, std::string_view key,
                                                      std::string_view command);
std::expected<std::string, std::string> optional_text(const Json& args, std::string_view key,
                                                      std::string_view command);

// A unit key given by the author ("Unit13", "unit 13"), in its canonical form.
std::expected<std::string, std::string> unit_key_arg(std::string_view text);

}  // namespace tovek
