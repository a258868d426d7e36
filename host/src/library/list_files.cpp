#include "library/list_files.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>

#include <memory>

#include "common/path_text.h"

namespace tovek {
namespace {

// The listing gives each entry's kind on most filesystems; only when it does not is the entry
// looked at, without following a link.
bool is_plain_file(DIR* dir, const dirent& entry) {
  if (entry.d_type != DT_UNKNOWN) return entry.d_type == DT_REG;
  struct stat info {};
  return ::fstatat(::dirfd(dir), entry.d_name, &info, AT_SYMLINK_NOFOLLOW) == 0 &&
         S_ISREG(info.st_mode);
}

struct CloseDir {
  void operator()(DIR* dir) const { ::closedir(dir); }
};

}  // namespace

std::vector<std::string> list_file_names(const std::filesystem::path& folder) {
  std::vector<std::string> names;
  std::unique_ptr<DIR, CloseDir> dir(::opendir(folder.c_str()));
  if (!dir) return names;
  while (const dirent* entry = ::readdir(dir.get())) {
    if (is_plain_file(dir.get(), *entry)) names.push_back(valid_utf8(entry->d_name));
  }
  return names;
}

std::vector<ListedFile> list_files(const std::filesystem::path& folder) {
  std::vector<ListedFile> files;
  std::unique_ptr<DIR, CloseDir> dir(::opendir(folder.c_str()));
  if (!dir) return files;
  while (const dirent* entry = ::readdir(dir.get())) {
    if (is_plain_file(dir.get(), *entry)) {
      files.push_back({valid_utf8(entry->d_name), folder / entry->d_name});
    }
  }
  return files;
}

}  // namespace tovek
