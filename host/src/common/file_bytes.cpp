/*
 * Reads a file whole through one descriptor, and copies a file by reading it whole and passing the
 * bytes to write_atomic. Every failure comes back as strerror's text.
 */
#include "common/file_bytes.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "common/write_atomic.h"

namespace tovek {
namespace {

std::expected<void, std::string> append_all(int fd, std::string& out) {
  // Reads in 64 KiB chunks until read returns 0 at end of file. An interrupted read (EINTR) is
  // retried, not reported.
  char buffer[1 << 16];
  for (;;) {
    ssize_t n = ::read(fd, buffer, sizeof buffer);
    if (n < 0) {
      if (errno == EINTR) continue;
      return std::unexpected(std::string(std::strerror(errno)));
    }
    if (n == 0) return {};
    out.append(buffer, static_cast<size_t>(n));
  }
}

}  // namespace

bool metadata_readable(const std::filesystem::path& file) {
  std::error_code ec;
  const auto status = std::filesystem::status(file, ec);
  // status does not treat a missing file as an error, so that case is caught by its type. Any
  // other failure, such as a folder that cannot be searched, also counts as unreadable.
  return !ec && status.type() != std::filesystem::file_type::not_found;
}

std::expected<std::string, std::string> read_file_bytes(const std::filesystem::path& file) {
  int fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return std::unexpected(std::string(std::strerror(errno)));
  std::string bytes;
  struct stat info {};
  // Reserving the size fstat reports saves regrowing the string. A size of 0 leaves all growth to
  // append.
  if (::fstat(fd, &info) == 0 && info.st_size > 0) bytes.reserve(static_cast<size_t>(info.st_size));
  auto read = append_all(fd, bytes);
  ::close(fd);
  if (!read) return std::unexpected(read.error());
  return bytes;
}

std::expected<void, std::string> copy_file_atomic(const std::filesystem::path& from,
                                                  const std::filesystem::path& to) {
  // The source is read into memory first, so a failed read leaves `to` untouched.
  auto bytes = read_file_bytes(from);
  if (!bytes) return std::unexpected(bytes.error());
  return write_atomic(to, *bytes);
}

}  // namespace tovek
