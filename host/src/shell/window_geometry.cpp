/*
 * Reads and writes the window's remembered size, position and state as one JSON object. Loading
 * requires an object with positive integer width and height within the coordinate bound, and
 * raises them to the configured minimum. A position is kept only when both x and y are valid;
 * missing or non-boolean flags count as false. Saving writes the same keys, leaves out the
 * position unless both coordinates exist, and goes through write_atomic.
 */
#include "shell/window_geometry.h"

#include <algorithm>
#include <fstream>
#include <iterator>

#include "common/json.h"
#include "common/json_read.h"
#include "common/json_style.h"
#include "common/write_atomic.h"
#include "shell/shell_config.h"

namespace tovek {
namespace {

// Larger than any real screen arrangement; anything beyond is a damaged file.
constexpr int kLargestCoordinate = 100000;

std::optional<int> read_int(const Json& object, const char* key) {
  const auto it = object.find(key);
  // A missing key, a fraction such as 800.5 or a string such as "800" all count as absent.
  if (it == object.end() || !it->is_number_integer()) return std::nullopt;
  const auto value = it->get<long long>();
  // The bound is checked on the long long before narrowing, so a huge value cannot wrap into a
  // plausible int.
  if (value < -kLargestCoordinate || value > kLargestCoordinate) return std::nullopt;
  return static_cast<int>(value);
}

bool read_bool(const Json& object, const char* key) {
  const auto it = object.find(key);
  return it != object.end() && it->is_boolean() && it->get<bool>();
}

}  // namespace

std::optional<WindowGeometry> load_window_geometry(const std::filesystem::path& file) {
  std::ifstream in(file, std::ios::binary);
  if (!in) return std::nullopt;
  const std::string text{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  // Unparsable text becomes null and fails the object check below.
  const Json object = parse_json(text).value_or(nullptr);
  if (!object.is_object()) return std::nullopt;

  const auto width = read_int(object, "width");
  const auto height = read_int(object, "height");
  if (!width || !height || *width <= 0 || *height <= 0) return std::nullopt;
  // Example: a stored 640 by 900 loads as 980 by 900.
  WindowGeometry geometry{
      .width = std::max(*width, shell_config::kMinimumWidth),
      .height = std::max(*height, shell_config::kMinimumHeight),
      .x = read_int(object, "x"),
      .y = read_int(object, "y"),
      .maximized = read_bool(object, "maximized"),
      .fullscreen = read_bool(object, "fullscreen"),
  };
  // A lone x or y cannot place the window, so both are dropped together.
  if (!geometry.x || !geometry.y) geometry.x = geometry.y = std::nullopt;
  return geometry;
}

std::expected<void, std::string> save_window_geometry(const std::filesystem::path& file,
                                                      const WindowGeometry& geometry) {
  Json object = {{"width", geometry.width}, {"height", geometry.height}};
  if (geometry.x && geometry.y) {
    object["x"] = *geometry.x;
    object["y"] = *geometry.y;
  }
  object["maximized"] = geometry.maximized;
  object["fullscreen"] = geometry.fullscreen;
  return write_atomic(file, to_json_text(object));
}

}  // namespace tovek
