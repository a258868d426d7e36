/*
 * Gives the page the build label, the window title and the data folder's path. It also opens the
 * data folder with the desktop's handler through HostServices, creating the folder first when it
 * is named by a path.
 */
#include "lib/app_info.h"

#include <filesystem>

#include "common/path_text.h"

namespace tovek {

std::string build_label() {
  return TOVEK_BUILD_LABEL;
}

std::string window_title() {
  return "Tovek English V2 (" + build_label() + ")";
}

Json app_info(const HostState& state) {
  return {{"version", build_label()},
          {"title", window_title()},
          {"dataDir", path_text(state.data_dir)}};
}

std::expected<Json, std::string> open_data_dir(const HostState& state, HostServices& services) {
  // An empty data folder path means the working directory: nothing to create, "." to open.
  if (state.data_dir.empty()) {
    auto opened = services.open_path(".");
    if (!opened) return std::unexpected(opened.error());
    // Success carries no data, only a null Json, in both branches; the page learns only that no
    // error occurred.
    return nullptr;
  }
  std::error_code ec;
  std::filesystem::create_directories(state.data_dir, ec);
  if (ec) return std::unexpected(ec.message());
  auto opened = services.open_path(path_text(state.data_dir));
  if (!opened) return std::unexpected(opened.error());
  return nullptr;
}

}  // namespace tovek
