/*
 * list() opens the folder, reads its entries through a duplicate descriptor and records each name
 * with its kind, keeping the original descriptor open. A folder missing with ENOENT gives an empty
 * listing marked absent, with no descriptor. descriptor() hands out the kept descriptor, or
 * creates and opens the folder under a mutex when there is none. The destructor closes whatever
 * descriptor is held.
 */
#include "common/listed_folder.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <utility>

namespace tovek {
namespace {

int open_folder(const std::filesystem::path& folder) {
  return ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
}

// d_type is unknown on a few file systems; only then is the name looked at on its own.
ListedFolder::Kind kind_of(int fd, const dirent& entry) {
  using Kind = ListedFolder::Kind;
  if (entry.d_type == DT_REG) return Kind::File;
  if (entry.d_type == DT_DIR) return Kind::Folder;
  // A link reports its own d_type, so it becomes Other without being followed.
  if (entry.d_type != DT_UNKNOWN) return Kind::Other;
  struct stat info {};
  // AT_SYMLINK_NOFOLLOW keeps a link Other here too. A stat that fails also gives Other.
  if (::fstatat(fd, entry.d_name, &info, AT_SYMLINK_NOFOLLOW) != 0) return Kind::Other;
  if (S_ISREG(info.st_mode)) return Kind::File;
  return S_ISDIR(info.st_mode) ? Kind::Folder : Kind::Other;
}

}  // namespace

std::expected<ListedFolder, std::string> ListedFolder::list(const std::filesystem::path& folder) {
  ListedFolder listed(folder);
  listed.fd_ = open_folder(folder);
  if (listed.fd_ < 0) {
    // Only ENOENT counts as absent. Any other failure, such as a file at the path or a refused
    // permission, is returned as an error.
    if (errno == ENOENT) {
      listed.absent_ = true;
      return listed;
    }
    return std::unexpected(std::string(std::strerror(errno)));
  }
  // The listing reads through a copy of the descriptor, which closedir closes.
  DIR* dir = ::fdopendir(::dup(listed.fd_));
  if (dir == nullptr) return std::unexpected(std::string(std::strerror(errno)));
  while (const dirent* entry = ::readdir(dir)) {
    const std::string_view name = entry->d_name;
    if (name == "." || name == "..") continue;
    // kind_of resolves the name relative to the kept descriptor, so it looks in the same folder
    // the listing reads.
    listed.names_.emplace(name, kind_of(listed.fd_, *entry));
  }
  ::closedir(dir);
  return listed;
}

// The mutex sits behind a unique_ptr because std::mutex cannot be moved. The pointer moves with
// the object.
ListedFolder::ListedFolder(ListedFolder&& other) noexcept
    : path_(std::move(other.path_)),
      opening_(std::move(other.opening_)),
      fd_(std::exchange(other.fd_, -1)),
      absent_(other.absent_),
      names_(std::move(other.names_)) {}

ListedFolder::~ListedFolder() {
  if (fd_ >= 0) ::close(fd_);
}

bool ListedFolder::lists_as(std::string_view name, Kind kind) const {
  const auto found = names_.find(name);
  return found != names_.end() && found->second == kind;
}

std::expected<int, std::string> ListedFolder::descriptor() {
  // Threads that race here create and open the folder once. Later calls return the stored
  // descriptor.
  std::scoped_lock held(*opening_);
  if (fd_ >= 0) return fd_;
  std::error_code ec;
  // Parents are made as needed, and an existing folder is not an error.
  std::filesystem::create_directories(path_, ec);
  if (ec) return std::unexpected(ec.message());
  fd_ = open_folder(path_);
  if (fd_ < 0) return std::unexpected(std::string(std::strerror(errno)));
  return fd_;
}

}  // namespace tovek
