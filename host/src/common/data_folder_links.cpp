#include "common/data_folder_links.h"

#include <array>

#include "common/path_text.h"

namespace tovek {
namespace {

namespace fs = std::filesystem;

bool is_within(const fs::path& path, const fs::path& folder) {
  const auto [folder_end, path_at] =
      std::mismatch(folder.begin(), folder.end(), path.begin(), path.end());
  return folder_end == folder.end();
}

// True when `link` is a symbolic link whose final target is not inside `root` (already
// resolved); a dangling link counts as outside, as writing through it creates a file elsewhere.
bool leads_out(const fs::path& link, const fs::path& root) {
  std::error_code ec;
  if (!fs::is_symlink(fs::symlink_status(link, ec))) return false;
  const auto target = fs::canonical(link, ec);
  return ec || !is_within(target, root);
}

}  // namespace

std::expected<void, std::string> check_data_folder_links(const fs::path& data_dir) {
  std::error_code ec;
  const auto root = fs::canonical(data_dir, ec);
  if (ec) return {};  // a folder not made yet holds no links
  const std::array<fs::path, 4> names{"data", "mp3", "images",
                                      fs::path("data") / "reviews.sqlite3"};
  for (const auto& name : names) {
    const auto path = root / name;
    if (!leads_out(path, root)) continue;
    return std::unexpected(
        "데이터 폴더의 " + path_text(name) +
        " 이(가) 데이터 폴더 밖을 가리키는 심볼릭 링크라서 쓸 수 없습니다. 링크를 "
        "실제 폴더나 파일로 바꾼 뒤 다시 시도해 주세요. (" +
        path_text(path) + " → " + path_text(fs::read_symlink(path, ec)) + ")");
  }
  return {};
}

}  // namespace tovek
