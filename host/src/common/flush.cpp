/*
 * Wraps fsync and syncfs and counts each request in one process-wide atomic counter, whether or
 * not the call succeeds. flush_folder is counted through flush_file.
 */
#include "common/flush.h"

#include <fcntl.h>
#include <unistd.h>

#include <atomic>

namespace tovek {
namespace {

std::atomic<std::uint64_t>& counter() {
  static std::atomic<std::uint64_t> count{0};
  return count;
}

}  // namespace

bool flush_file(int fd) {
  ++counter();
  return ::fsync(fd) == 0;
}

void flush_folder(const std::filesystem::path& folder) {
  // An empty path stands for the current folder.
  const int fd = ::open(folder.empty() ? "." : folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return;
  flush_file(fd);
  ::close(fd);
}

bool flush_file_system(int fd) {
  ++counter();
  return ::syncfs(fd) == 0;
}

std::uint64_t flush_count() {
  return counter().load();
}

}  // namespace tovek
