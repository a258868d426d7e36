/*
 * Finds and deletes what interrupted writes left behind. A file or folder qualifies by its name
 * pattern, then its type, then its age, and each successful removal is counted. is_temp_file_name
 * is the public name test; the helpers add the random-part check, the age check and the test for
 * temporary media folders at the top of the data folder.
 */
#include "common/stale_temp_files.h"

#include <algorithm>
#include <string_view>

namespace tovek {
namespace {

namespace fs = std::filesystem;

// Matches the 10 characters that random_suffix in temp_file.cpp draws from [0-9a-z].
constexpr std::size_t kRandomLength = 10;

bool is_random_part(std::string_view text) {
  return text.size() == kRandomLength && std::ranges::all_of(text, [](char c) {
           return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z');
         });
}

// A timestamp that cannot be read counts as not old, so that entry is kept.
bool is_old(const fs::directory_entry& entry, fs::file_time_type older_than) {
  std::error_code ec;
  const auto changed = fs::last_write_time(entry.path(), ec);
  return !ec && changed < older_than;
}

// The folders a first import fills before it puts them in place whole (TempFolder).
bool is_temp_media_folder(const fs::directory_entry& entry) {
  const auto name = entry.path().filename().native();
  std::error_code ec;
  return (name.starts_with(".mp3.") || name.starts_with(".images.")) && is_temp_file_name(name) &&
         !entry.is_symlink(ec) && entry.is_directory(ec);
}

}  // namespace

bool is_temp_file_name(std::string_view name) {
  constexpr std::string_view kEnd = ".tmp";
  if (!name.starts_with('.') || !name.ends_with(kEnd)) return false;
  name.remove_suffix(kEnd.size());
  // "." + target + "." + random: a target of at least one character.
  if (name.size() < kRandomLength + 3) return false;
  const auto random = name.substr(name.size() - kRandomLength);
  return name[name.size() - kRandomLength - 1] == '.' && is_random_part(random);
}

std::size_t remove_stale_temp_files(const fs::path& data_dir, fs::file_time_type older_than) {
  std::size_t removed = 0;
  for (const char* folder : {"data", "mp3", "images"}) {
    std::error_code ec;
    for (fs::directory_iterator it(data_dir / folder, ec), end; !ec && it != end;
         it.increment(ec)) {
      if (!is_temp_file_name(it->path().filename().native())) continue;
      std::error_code entry_ec;
      // is_regular_file follows links, so a link to a regular file passes it; the is_symlink test
      // is what excludes links.
      if (!it->is_regular_file(entry_ec) || it->is_symlink(entry_ec)) continue;
      if (is_old(*it, older_than) && fs::remove(it->path(), entry_ec)) ++removed;
    }
  }
  std::error_code ec;
  // Errors stop only the pass they occur in. A data folder that cannot be listed skips this pass
  // but keeps the files already removed.
  for (fs::directory_iterator it(data_dir, ec), end; !ec && it != end; it.increment(ec)) {
    if (!is_temp_media_folder(*it) || !is_old(*it, older_than)) continue;
    std::error_code entry_ec;
    // A folder counts once, however much it held. If the removal stopped partway, it is not
    // counted.
    if (fs::remove_all(it->path(), entry_ec) > 0 && !entry_ec) ++removed;
  }
  return removed;
}

}  // namespace tovek
