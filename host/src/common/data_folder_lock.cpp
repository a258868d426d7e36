#include "common/data_folder_lock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <mutex>
#include <thread>
#include <utility>

#include "common/data_folder_links.h"
#include "common/path_text.h"

namespace tovek {
namespace {

using Clock = std::chrono::steady_clock;

constexpr char kBusy[] =
    "다른 작업이 데이터 폴더에 쓰고 있어 기다렸지만 끝나지 않았습니다. 잠시 후 다시 시도해 "
    "주세요.";

std::recursive_timed_mutex& process_lock() {
  static std::recursive_timed_mutex lock;
  return lock;
}

// How deep the calling thread is in writers; only the outermost one holds the file lock.
thread_local int depth = 0;

std::string cannot_lock(const std::filesystem::path& folder, int code) {
  return "데이터 폴더를 잠글 수 없습니다: " + path_text(folder) + ": " + std::strerror(code);
}

// The folder itself carries the lock: no lock file to leave behind, and every copy of the
// program finds the same one however it names the folder.
std::expected<int, std::string> open_folder(const std::filesystem::path& data_dir) {
  std::error_code ec;
  std::filesystem::create_directories(data_dir, ec);
  const int fd = ::open(data_dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return std::unexpected(cannot_lock(data_dir, errno));
  return fd;
}

// flock has no timed form; polling with a growing pause keeps the wait bounded and cheap.
bool lock_file_within(int fd, Clock::time_point deadline) {
  auto pause = std::chrono::milliseconds(1);
  for (;;) {
    if (::flock(fd, LOCK_EX | LOCK_NB) == 0) return true;
    if (errno != EWOULDBLOCK && errno != EINTR) return false;
    const auto now = Clock::now();
    if (now >= deadline) return false;
    std::this_thread::sleep_for(std::min<Clock::duration>(pause, deadline - now));
    pause = std::min(pause * 2, std::chrono::milliseconds(20));
  }
}

}  // namespace

std::expected<DataFolderLock, std::string> DataFolderLock::acquire(
    const std::filesystem::path& data_dir, std::chrono::milliseconds wait) {
  // Checked on every acquisition: a link can be planted between two commands.
  if (auto links = check_data_folder_links(data_dir); !links) return std::unexpected(links.error());
  const auto deadline = Clock::now() + wait;
  if (!process_lock().try_lock_until(deadline)) return std::unexpected(kBusy);
  if (depth > 0) {
    ++depth;
    DataFolderLock nested(-1);
    return nested;
  }
  auto fd = open_folder(data_dir);
  if (!fd) {
    process_lock().unlock();
    return std::unexpected(fd.error());
  }
  if (!lock_file_within(*fd, deadline)) {
    ::close(*fd);
    process_lock().unlock();
    return std::unexpected(kBusy);
  }
  ++depth;
  return DataFolderLock(*fd);
}

DataFolderLock::DataFolderLock(DataFolderLock&& other) noexcept
    : fd_(std::exchange(other.fd_, -1)), owned_(std::exchange(other.owned_, false)) {}

DataFolderLock::~DataFolderLock() {
  if (!owned_) return;
  if (fd_ >= 0) ::close(fd_);  // closing the only descriptor releases the file lock
  --depth;
  process_lock().unlock();
}

}  // namespace tovek
