/*
 * Keeps the canonical folders the page may read from and opens files inside them. allow()
 * canonicalises each root once. open() canonicalises the requested path and checks it against
 * every root. It then opens the file and asks the kernel where the open descriptor really points,
 * checking that path as well. OwnedFd closes the descriptor on each early return.
 */
#include "shell/file_scope.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <string>
#include <system_error>

#include "common/path_text.h"

namespace tovek {
namespace fs = std::filesystem;

OwnedFd& OwnedFd::operator=(OwnedFd&& other) noexcept {
  if (this != &other) {
    // Its own descriptor is closed before it takes the other's, so neither one leaks or is closed
    // twice.
    if (fd_ >= 0) ::close(fd_);
    fd_ = other.release();
  }
  return *this;
}

OwnedFd::~OwnedFd() {
  if (fd_ >= 0) ::close(fd_);
}

int OwnedFd::release() {
  const int fd = fd_;
  fd_ = -1;
  return fd;
}

namespace {

// Both paths are canonical, so comparing their components is enough.
bool is_within(const fs::path& real, const fs::path& root) {
  // mismatch stops at the first differing component, so root /data against /data2/x fails at
  // "data" vs "data2". A real path shorter than root stops before root ends and is also refused.
  return std::mismatch(root.begin(), root.end(), real.begin(), real.end()).first == root.end();
}

// The path the kernel reports for an open descriptor: the file's real location now.
std::optional<fs::path> descriptor_path(int fd) {
  std::error_code ec;
  // The entry is a link whose target is the open file's current path; without /proc this fails,
  // and open() then refuses every file.
  auto real = fs::read_symlink(fs::path("/proc/self/fd") / std::to_string(fd), ec);
  if (ec) return std::nullopt;
  return real;
}

}  // namespace

std::expected<void, std::string> FileScope::allow(const fs::path& dir) {
  std::error_code ec;
  // canonical fails for a folder that does not exist, so only existing folders become roots.
  auto real = fs::canonical(dir.empty() ? fs::path(".") : dir, ec);
  if (ec) {
    return std::unexpected("데이터 폴더의 파일을 열 수 없습니다 (" + path_text(dir) +
                           "): " + ec.message());
  }
  roots_.push_back(std::move(real));
  return {};
}

bool FileScope::contains(const fs::path& real) const {
  return std::ranges::any_of(roots_, [&](const fs::path& root) { return is_within(real, root); });
}

std::optional<ScopedFile> FileScope::open(const fs::path& path) const {
  // A relative path would resolve against the working directory, so it is refused outright.
  if (!path.is_absolute()) return std::nullopt;
  std::error_code ec;
  const auto real = fs::canonical(path, ec);
  if (ec || !contains(real)) return std::nullopt;

  // Non-blocking so that a FIFO planted in the folder cannot stall the window thread.
  OwnedFd fd(::open(real.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK));
  if (fd.get() < 0) return std::nullopt;
  struct stat info {};
  // Directories, FIFOs and devices are refused; the size comes from this same descriptor, not from
  // the path.
  if (::fstat(fd.get(), &info) != 0 || !S_ISREG(info.st_mode)) return std::nullopt;
  const auto opened = descriptor_path(fd.get());
  if (!opened || !contains(*opened)) return std::nullopt;
  return ScopedFile{std::move(fd), static_cast<std::uint64_t>(info.st_size), *opened};
}

}  // namespace tovek
