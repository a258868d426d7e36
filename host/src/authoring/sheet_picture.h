#pragma once

#include <expected>
#include <string>
#include <string_view>

namespace tovek {

// Renders SVG text to PNG bytes at its own size with librsvg and cairo. The error is a Korean
// message.
std::expected<std::string, std::string> render_png(std::string_view svg);

}  // namespace tovek
