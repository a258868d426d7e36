#include "import/archive_media.h"

#include <functional>

#include "common/file_bytes.h"
#include "library/list_files.h"
#include "library/unit_rules.h"

namespace tovek {
namespace {

namespace fs = std::filesystem;

// The import writes only when the bytes differ from the file on disk: size first, then content.
bool differs_on_disk(const fs::path& file, std::string_view bytes) {
  std::error_code ec;
  const auto size = fs::file_size(file, ec);
  if (ec || size != bytes.size()) return true;
  const auto held = read_file_bytes(file);
  return !held || *held != bytes;
}

}  // namespace

FolderMedia read_folder_media(const fs::path& data_dir) {
  FolderMedia media;
  for (const auto& file : list_files(data_dir / "images")) {
    if (const auto unit = image_unit(file.name)) media.image_units.insert(*unit);
  }
  for (const auto& file : list_files(data_dir / "mp3")) {
    if (const auto key = audio_key(file.name)) media.audio_slots.insert({key->unit, key->sentence});
  }
  return media;
}

MediaPreview::MediaPreview(const fs::path& data_dir, const std::vector<ImportItem>& items)
    : data_dir_(data_dir) {
  for (const auto& item : items) {
    if (item.what.kind == ItemKind::Audio && !item.what.numbered_copy) {
      regular_audio_.insert(item.what.target);
    }
  }
}

void MediaPreview::add(const ImportItem& item, std::string_view bytes) {
  const auto target = media_path(item.what);
  names_by_target_[target].push_back(item.name);
  // A numbered copy stands in only for a sentence that has no plain recording.
  if (item.what.numbered_copy && regular_audio_.contains(item.what.target)) return;
  written_.push_back(&item);
  const bool changes = would_change(target, bytes);
  if (item.what.kind == ItemKind::Image) {
    image_units_.insert(*image_unit(item.what.target));
    images_written_ += changes ? 1 : 0;
  } else {
    const auto key = audio_key(item.what.target);
    audio_slots_.insert({key->unit, key->sentence});
    audio_written_ += changes ? 1 : 0;
  }
}

// A second entry for the same file is compared with what the first would have left there.
bool MediaPreview::would_change(const std::string& target, std::string_view bytes) {
  const Fingerprint fingerprint{bytes.size(), std::hash<std::string_view>{}(bytes)};
  const auto earlier = virtual_files_.find(target);
  const bool changes = earlier != virtual_files_.end() ? earlier->second != fingerprint
                                                       : differs_on_disk(data_dir_ / target, bytes);
  virtual_files_.insert_or_assign(target, fingerprint);
  return changes;
}

}  // namespace tovek
