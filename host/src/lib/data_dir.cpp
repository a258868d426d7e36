#include "lib/data_dir.h"

#include <pwd.h>
#include <unistd.h>

#include <cstdlib>
#include <vector>

namespace tovek {
namespace {

constexpr const char* kFolderName = "TovekEnglish";

std::optional<std::filesystem::path> non_empty(const char* value) {
  if (value == nullptr || *value == '\0') return std::nullopt;
  return std::filesystem::path(value);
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
  return non_empty(found->pw_dir);
}

}  // namespace

std::filesystem::path resolve_data_dir(const char* env_value,
                                       const std::optional<std::filesystem::path>& user_data_dir) {
  if (env_value != nullptr) return std::filesystem::path(env_value);
  if (user_data_dir) return *user_data_dir / kFolderName;
  return kFolderName;
}

std::optional<std::filesystem::path> xdg_data_home() {
  if (auto configured = non_empty(std::getenv("XDG_DATA_HOME"))) return configured;
  auto home = non_empty(std::getenv("HOME"));
  if (!home) home = password_home();
  if (!home) return std::nullopt;
  return *home / ".local" / "share";
}

std::expected<void, std::string> create_data_subfolder(const std::filesystem::path& data_dir) {
  std::error_code ec;
  std::filesystem::create_directories(data_dir / "data", ec);
  if (ec) return std::unexpected(ec.message());
  return {};
}

}  // namespace tovek
