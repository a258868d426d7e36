#include "lib/data_dir.h"

#include <pwd.h>
#include <unistd.h>

#include <cstdlib>
#include <vector>

#include "common/data_folder_links.h"

namespace tovek {
namespace {

constexpr const char* kFolderName = "TovekEnglish";

std::optional<std::filesystem::path> non_empty(const char* value) {
  if (value == nullptr || *value == '\0') return std::nullopt;
  return std::filesystem::path(value);
}

// The base-directory rules make every path in these variables absolute; a relative one is
// invalid and ignored.
std::optional<std::filesystem::path> absolute_setting(const char* value) {
  auto path = non_empty(value);
  if (!path || !path->is_absolute()) return std::nullopt;
  return path;
}

// The account's home folder from the password database, for a process started without $HOME.
std::optional<std::filesystem::path> password_home() {
  long size = ::sysconf(_SC_GETPW_R_SIZE_MAX);
  std::vector<char> buffer(size > 0 ? static_cast<size_t>(size) : 16384);
  passwd entry{};
  passwd* found = nullptr;
  if (::getpwuid_r(::getuid(), &entry, buffer.data(), buffer.size(), &found) != 0 || !found) {
    return std::nullopt;
  }
  return absolute_setting(found->pw_dir);
}

}  // namespace

std::filesystem::path resolve_data_dir(const char* env_value,
                                       const std::optional<std::filesystem::path>& user_data_dir) {
  if (env_value != nullptr) return std::filesystem::path(env_value);
  if (user_data_dir) return *user_data_dir / kFolderName;
  return kFolderName;
}

std::filesystem::path absolute_data_dir(const std::filesystem::path& data_dir) {
  if (data_dir.is_absolute()) return data_dir;
  std::error_code ec;
  auto working = std::filesystem::current_path(ec);
  if (ec) return data_dir;  // the working folder is gone; creating the folder will say so
  return data_dir.empty() ? working : (working / data_dir).lexically_normal();
}

std::optional<std::filesystem::path> xdg_data_home() {
  if (auto configured = absolute_setting(std::getenv("XDG_DATA_HOME"))) return configured;
  auto home = absolute_setting(std::getenv("HOME"));
  if (!home) home = password_home();
  if (!home) return std::nullopt;
  return *home / ".local" / "share";
}

std::expected<void, std::string> create_data_subfolder(const std::filesystem::path& data_dir) {
  if (auto links = check_data_folder_links(data_dir); !links) return links;
  std::error_code ec;
  std::filesystem::create_directories(data_dir / "data", ec);
  if (ec) return std::unexpected(ec.message());
  return {};
}

}  // namespace tovek
