#pragma once

#include <cstdint>
#include <expected>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace tovek {

// An open file descriptor that closes itself.
class OwnedFd {
 public:
  explicit OwnedFd(int fd) : fd_(fd) {}
  OwnedFd(OwnedFd&& other) noexcept : fd_(other.release()) {}
  OwnedFd& operator=(OwnedFd&& other) noexcept;
  OwnedFd(const OwnedFd&) = delete;
  OwnedFd& operator=(const OwnedFd&) = delete;
  ~OwnedFd();

  int get() const { return fd_; }
  // Gives up ownership, e.g. to a stream that closes the descriptor itself.
  int release();

 private:
  int fd_;
};

struct ScopedFile {
  OwnedFd fd;
  std::uint64_t size;
  std::filesystem::path real_path;
};

// The folders whose files the page may read through the local-file scheme. A file belongs to
// the scope only by its real path (symlinks and ".." resolved), compared component by component,
// so neither a link pointing out nor a sibling sharing a name prefix gets through.
class FileScope {
 public:
  // Adds `dir` and everything below it. The empty path stands for the working directory, as it
  // does for every file the commands touch.
  std::expected<void, std::string> allow(const std::filesystem::path& dir);

  // True when the real path `real` lies inside one of the allowed folders.
  bool contains(const std::filesystem::path& real) const;

  // Opens the regular file at the absolute `path` for reading when it lies inside the scope;
  // nothing otherwise. The scope is checked before anything is opened and again on the open
  // descriptor, so a link swapped in between cannot lead outside.
  std::optional<ScopedFile> open(const std::filesystem::path& path) const;

 private:
  std::vector<std::filesystem::path> roots_;
};

}  // namespace tovek
