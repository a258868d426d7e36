#include "library/list_files.h"

#include "common/path_text.h"

namespace tovek {

std::vector<ListedFile> list_files(const std::filesystem::path& folder) {
  namespace fs = std::filesystem;
  std::vector<ListedFile> files;
  std::error_code ec;
  fs::directory_iterator it(folder, ec);
  // The entry kind usually comes with the listing itself, so this costs no call per file.
  for (; !ec && it != fs::directory_iterator(); it.increment(ec)) {
    std::error_code kind_error;
    if (it->symlink_status(kind_error).type() != fs::file_type::regular) continue;
    files.push_back({path_text(it->path().filename()), it->path()});
  }
  return files;
}

}  // namespace tovek
