#pragma once

#include <expected>
#include <filesystem>
#include <optional>
#include <string>

namespace tovek {

// What the shell remembers of the window between runs. Visibility is deliberately not part of
// it: the page alone decides when the window appears.
struct WindowGeometry {
  int width = 0;  // the size while neither maximised nor full screen
  int height = 0;
  std::optional<int> x;  // absent where the desktop does not report positions
  std::optional<int> y;
  bool maximized = false;
  bool fullscreen = false;

  bool operator==(const WindowGeometry&) const = default;
};

// The remembered geometry, or nothing when the file is missing or does not hold a usable one
// (the window then opens at its initial size, centred). Sizes below the minimum are raised.
std::optional<WindowGeometry> load_window_geometry(const std::filesystem::path& file);

std::expected<void, std::string> save_window_geometry(const std::filesystem::path& file,
                                                      const WindowGeometry& geometry);

}  // namespace tovek
