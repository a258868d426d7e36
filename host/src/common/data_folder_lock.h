#pragma once

#include <chrono>
#include <expected>
#include <filesystem>
#include <string>

namespace tovek {

// How long a writer waits for another one before giving up. Long enough for a big import to
// finish; bounded so that a writer stuck elsewhere never hangs this one for good.
inline constexpr std::chrono::seconds kDataFolderLockWait{120};

// Exclusive right to write in a data folder, held by every command that writes there: within
// this process (a timed recursive mutex, so a writer may call another writer) and across
// processes (flock on the data folder itself, so the window and tovek-cli never interleave
// their read-modify-writes). Readers take nothing: every file is replaced atomically.
// Released when this object goes away.
class DataFolderLock {
 public:
  // Creates the data folder when missing. Refuses a folder whose data/, mp3/, images/ or review
  // log is a link out of it (see check_data_folder_links). The error is a Korean message.
  static std::expected<DataFolderLock, std::string> acquire(
      const std::filesystem::path& data_dir, std::chrono::milliseconds wait = kDataFolderLockWait);

  DataFolderLock(DataFolderLock&& other) noexcept;
  DataFolderLock& operator=(DataFolderLock&&) = delete;
  DataFolderLock(const DataFolderLock&) = delete;
  DataFolderLock& operator=(const DataFolderLock&) = delete;
  ~DataFolderLock();

 private:
  explicit DataFolderLock(int fd) : fd_(fd), owned_(true) {}

  int fd_ = -1;  // -1 when this thread already held the lock further up
  bool owned_ = false;
};

}  // namespace tovek
