#include "common/temp_file.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <random>
#include <utility>

namespace tovek {
namespace {

std::string os_error(int code) {
  return std::strerror(code);
}

std::string random_suffix() {
  static thread_local std::mt19937_64 generator{std::random_device{}()};
  constexpr char kDigits[] = "0123456789abcdefghijklmnopqrstuvwxyz";
  std::string suffix(10, '0');
  std::uniform_int_distribution<std::size_t> pick(0, sizeof kDigits - 2);
  for (auto& c : suffix) c = kDigits[pick(generator)];
  return suffix;
}

constexpr int kAttempts = 64;

}  // namespace

std::expected<TempFile, std::string> TempFile::create_beside(const std::filesystem::path& target) {
  const auto folder = target.parent_path();
  if (!folder.empty()) {
    std::error_code ec;
    std::filesystem::create_directories(folder, ec);
    if (ec) return std::unexpected(ec.message());
  }
  const auto prefix = "." + target.filename().string() + ".";
  for (int attempt = 0; attempt < kAttempts; ++attempt) {
    auto path = folder / (prefix + random_suffix() + ".tmp");
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0644);
    if (fd >= 0) return TempFile(fd, std::move(path));
    if (errno != EEXIST) return std::unexpected(os_error(errno));
  }
  return std::unexpected(os_error(EEXIST));
}

TempFile::TempFile(TempFile&& other) noexcept
    : fd_(std::exchange(other.fd_, -1)), path_(std::exchange(other.path_, {})) {}

TempFile& TempFile::operator=(TempFile&& other) noexcept {
  if (this != &other) {
    discard();
    fd_ = std::exchange(other.fd_, -1);
    path_ = std::exchange(other.path_, {});
  }
  return *this;
}

TempFile::~TempFile() {
  discard();
}

void TempFile::discard() {
  if (fd_ >= 0) ::close(std::exchange(fd_, -1));
  if (!path_.empty()) ::unlink(std::exchange(path_, {}).c_str());
}

std::expected<void, std::string> TempFile::write(std::string_view bytes) {
  while (!bytes.empty()) {
    const ssize_t n = ::write(fd_, bytes.data(), bytes.size());
    if (n < 0) {
      if (errno == EINTR) continue;
      return std::unexpected(os_error(errno));
    }
    bytes.remove_prefix(static_cast<std::size_t>(n));
  }
  return {};
}

std::expected<void, std::string> TempFile::close() {
  if (fd_ < 0) return {};
  if (::close(std::exchange(fd_, -1)) != 0) return std::unexpected(os_error(errno));
  return {};
}

std::expected<void, std::string> TempFile::rename_to(const std::filesystem::path& target) {
  if (auto closed = close(); !closed) return closed;
  if (::rename(path_.c_str(), target.c_str()) != 0) return std::unexpected(os_error(errno));
  path_.clear();
  return {};
}

}  // namespace tovek
