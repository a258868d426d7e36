/*
 * Creates uniquely named scratch files and folders beside the files they replace, then either
 * renames them into place or removes them when their object is destroyed. Each object owns its
 * name through path_: an empty path_ means there is nothing to remove. A failed create, a rename
 * and keep() all clear it, and discard(), called by the destructor and by move assignment, removes
 * whatever path_ still names. Names come from random_suffix, and only EEXIST leads to another of
 * kAttempts tries with a fresh suffix.
 */
#include "common/temp_file.h"

#include <fcntl.h>
#include <stdio.h>
#include <sys/stat.h>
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
  // There is one generator per thread, seeded once from random_device, so threads never share its
  // state.
  static thread_local std::mt19937_64 generator{std::random_device{}()};
  constexpr char kDigits[] = "0123456789abcdefghijklmnopqrstuvwxyz";
  std::string suffix(10, '0');
  // sizeof kDigits counts the terminating NUL: 37 - 2 = 35, so indexes 0 to 35 reach every digit
  // and letter but never the NUL.
  std::uniform_int_distribution<std::size_t> pick(0, sizeof kDigits - 2);
  for (auto& c : suffix) c = kDigits[pick(generator)];
  return suffix;
}

constexpr int kAttempts = 64;

}  // namespace

std::expected<TempFile, std::string> TempFile::create_beside(const std::filesystem::path& target) {
  const auto folder = target.parent_path();
  // A bare file name has an empty parent; nothing is created, and AT_FDCWD makes every later call
  // resolve the whole path against the working folder.
  if (!folder.empty()) {
    std::error_code ec;
    std::filesystem::create_directories(folder, ec);
    if (ec) return std::unexpected(ec.message());
  }
  return create_in(AT_FDCWD, folder, target.filename().string());
}

std::expected<TempFile, std::string> TempFile::create_in(int folder_fd,
                                                         const std::filesystem::path& folder,
                                                         const std::string& target_name) {
  const auto prefix = "." + target_name + ".";
  for (int attempt = 0; attempt < kAttempts; ++attempt) {
    // A file that is never created leaves path_ empty (see create), so discarding this candidate
    // removes nothing.
    TempFile file(-1, folder / (prefix + random_suffix() + ".tmp"), folder_fd);
    const int error = file.create();
    if (error == 0) return file;
    // Only a name collision is worth retrying; any other error, such as a missing or read-only
    // folder, would repeat with every suffix.
    if (error != EEXIST) return std::unexpected(os_error(error));
  }
  // After 64 collisions in a row the caller gets the EEXIST text.
  return std::unexpected(os_error(EEXIST));
}

std::expected<TempFile, std::string> TempFile::create_named_in(int folder_fd,
                                                               const std::filesystem::path& folder,
                                                               const std::string& name) {
  TempFile file(-1, folder / name, folder_fd);
  const int error = file.create();
  if (error == 0) return file;
  return std::unexpected(os_error(error));
}

int TempFile::create() {
  fd_ = ::openat(folder_fd_, at_name(path_).c_str(),
                 O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0644);
  if (fd_ >= 0) return 0;
  const int error = errno;
  // Clearing the path also keeps the destructor from unlinking a file that belongs to another
  // writer.
  path_.clear();  // someone else's file, or none: not to be removed
  return error;
}

TempFile::TempFile(TempFile&& other) noexcept
    : fd_(std::exchange(other.fd_, -1)),
      path_(std::exchange(other.path_, {})),
      folder_fd_(other.folder_fd_) {}

TempFile& TempFile::operator=(TempFile&& other) noexcept {
  if (this != &other) {
    // The file this object held is closed and removed before it takes over the other's.
    discard();
    fd_ = std::exchange(other.fd_, -1);
    path_ = std::exchange(other.path_, {});
    folder_fd_ = other.folder_fd_;
  }
  return *this;
}

std::string TempFile::at_name(const std::filesystem::path& file) const {
  // With an open folder descriptor only the last component is used. A target given to rename_to is
  // therefore taken as a name inside that folder, whatever folders its path names.
  return folder_fd_ == AT_FDCWD ? file.string() : file.filename().string();
}

TempFile::~TempFile() {
  discard();
}

void TempFile::discard() {
  if (fd_ >= 0) ::close(std::exchange(fd_, -1));
  // Errors from close and unlink are ignored: a destructor has no way to report them.
  if (!path_.empty()) ::unlinkat(folder_fd_, at_name(std::exchange(path_, {})).c_str(), 0);
}

std::expected<void, std::string> TempFile::write(std::string_view bytes) {
  while (!bytes.empty()) {
    // Partial writes are continued from where they stopped, and EINTR retries the same call.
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
  // fd_ is set to -1 before close is called, so a failed close is never repeated on a descriptor
  // that may already be reused.
  if (::close(std::exchange(fd_, -1)) != 0) return std::unexpected(os_error(errno));
  return {};
}

std::expected<void, std::string> TempFile::rename_to(const std::filesystem::path& target) {
  // Closing first lets a delayed write error stop the rename, so a bad file never replaces the
  // target.
  if (auto closed = close(); !closed) return closed;
  const auto from = at_name(path_);
  const auto to = at_name(target);
  // renameat replaces an existing target in one step. On failure path_ stays set, so the temporary
  // file is still removed later.
  if (::renameat(folder_fd_, from.c_str(), folder_fd_, to.c_str()) != 0) {
    return std::unexpected(os_error(errno));
  }
  path_.clear();
  return {};
}

std::expected<TempFolder, std::string> TempFolder::create_beside(
    const std::filesystem::path& target) {
  const auto prefix = "." + target.filename().string() + ".";
  for (int attempt = 0; attempt < kAttempts; ++attempt) {
    auto path = target.parent_path() / (prefix + random_suffix() + ".tmp");
    // mkdir is exclusive like O_EXCL, so a folder that already exists is never reused; the
    // target's parent folder must already exist.
    if (::mkdir(path.c_str(), 0755) == 0) return TempFolder(std::move(path));
    if (errno != EEXIST) return std::unexpected(os_error(errno));
  }
  return std::unexpected(os_error(EEXIST));
}

TempFolder& TempFolder::operator=(TempFolder&& other) noexcept {
  if (this != &other) {
    discard();
    path_ = std::exchange(other.path_, {});
  }
  return *this;
}

TempFolder::~TempFolder() {
  discard();
}

void TempFolder::discard() {
  if (path_.empty()) return;
  std::error_code ignored;
  // Removes the folder with everything written into it, including files whose TempFile objects
  // called keep().
  std::filesystem::remove_all(std::exchange(path_, {}), ignored);
}

std::expected<void, std::string> TempFolder::rename_to(const std::filesystem::path& target) {
  // RENAME_NOREPLACE makes the rename fail with EEXIST rather than swap in over a folder that
  // appeared meanwhile.
  if (::renameat2(AT_FDCWD, path_.c_str(), AT_FDCWD, target.c_str(), RENAME_NOREPLACE) != 0) {
    return std::unexpected(os_error(errno));
  }
  path_.clear();
  return {};
}

}  // namespace tovek
