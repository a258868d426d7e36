#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <map>
#include <set>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "import/import_item.h"

namespace tovek {

// A sentence's recording slot: unit number and sentence number.
using AudioSlot = std::pair<std::uint32_t, std::uint32_t>;

// The pictures and recordings the data folder holds now, read as the library loader reads them.
struct FolderMedia {
  std::set<std::uint32_t> image_units;
  std::set<AudioSlot> audio_slots;
};
FolderMedia read_folder_media(const std::filesystem::path& data_dir);

// Follows the import's copy phase over the archive's pictures and recordings without writing:
// which files it would write, which of them would change what is on disk, and where several
// entries end in one file.
class MediaPreview {
 public:
  MediaPreview(const std::filesystem::path& data_dir, const std::vector<ImportItem>& items);

  // Takes one picture or recording in archive order with its bytes.
  void add(const ImportItem& item, std::string_view bytes);

  std::size_t images_written() const { return images_written_; }
  std::size_t audio_written() const { return audio_written_; }
  const std::set<std::uint32_t>& image_units() const { return image_units_; }
  const std::set<AudioSlot>& audio_slots() const { return audio_slots_; }
  // The items that would reach the disk, in archive order.
  const std::vector<const ImportItem*>& written() const { return written_; }
  // Every target ("mp3/Unit01_3.mp3") with the names of all entries that map to it.
  const std::map<std::string, std::vector<std::string>>& names_by_target() const {
    return names_by_target_;
  }

 private:
  struct Fingerprint {
    std::size_t size;
    std::size_t hash;
    bool operator==(const Fingerprint&) const = default;
  };
  bool would_change(const std::string& target, std::string_view bytes);

  const std::filesystem::path& data_dir_;
  std::set<std::string> regular_audio_;
  std::map<std::string, Fingerprint> virtual_files_;  // what earlier entries would have written
  std::map<std::string, std::vector<std::string>> names_by_target_;
  std::vector<const ImportItem*> written_;
  std::set<std::uint32_t> image_units_;
  std::set<AudioSlot> audio_slots_;
  std::size_t images_written_ = 0;
  std::size_t audio_written_ = 0;
};

}  // namespace tovek
