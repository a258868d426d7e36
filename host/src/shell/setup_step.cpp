/*
 * Runs the one-time start-up set-up, stopping at the first failure. It creates the data folder,
 * opens it to the page, publishes the host state and sets the window title.
 */
#include "shell/setup_step.h"

#include "common/path_text.h"
#include "lib/app_info.h"
#include "lib/data_dir.h"

namespace tovek {

std::expected<void, std::string> run_setup(
    Shell& shell, const char* env_data_dir,
    const std::optional<std::filesystem::path>& user_data_dir) {
  const auto data_dir = absolute_data_dir(resolve_data_dir(env_data_dir, user_data_dir));
  if (auto created = create_data_subfolder(data_dir); !created) {
    return std::unexpected("데이터 폴더를 만들 수 없습니다 (" + path_text(data_dir) +
                           "): " + created.error());
  }
  // HostState is published only after the data folder exists and the page may read it.
  if (auto allowed = shell.allow_files_under(data_dir); !allowed) return allowed;
  shell.register_state(HostState{data_dir});
  shell.set_title(window_title());
  return {};
}

}  // namespace tovek
