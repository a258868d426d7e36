#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tovek {

enum class ItemKind { Toc, Units, Image, Audio };
inline constexpr std::size_t kItemKinds = 4;

// What a recognised archive entry becomes: a content file, or a picture or recording to be
// written under `target`, its canonical file name.
struct EntryClass {
  ItemKind kind;
  std::string target;  // empty for Toc and Units
  // A recording named like "Unit01_3 2.mp3": written only when the archive has no plain file
  // for the same sentence.
  bool numbered_copy = false;
};

// One recognised entry of the archive being imported.
struct ImportItem {
  std::string name;  // as stored, decoded as UTF-8; used in messages
  std::uint64_t index;
  EntryClass what;
  // What the central directory declares of the uncompressed bytes: taken once by the scan, so
  // that telling an entry unchanged needs no reader of the archive.
  std::uint64_t size = 0;
  std::optional<std::uint32_t> crc{};
};

// The data folder's path of the file a picture or recording entry becomes ("mp3/Unit01_1.mp3"),
// and the folder alone ("images" or "mp3").
const char* media_folder_name(ItemKind kind);
std::string media_path(const EntryClass& what);

// The folder and file names of an entry name as the classification sees them.
std::vector<std::string> entry_path_parts(std::string_view name);

// A stored name ending in "/" or "\" is a folder entry: neither an item nor skipped.
bool is_folder_entry(std::string_view raw_name);

// Classifies an entry by its decoded name. Only the immediate parent folder counts, so data may
// sit under any number of top folders; entries in the root, in "__MACOSX", with a ".." part or
// an AppleDouble "._" part give none and count as skipped.
std::optional<EntryClass> classify_entry(std::string_view name);

}  // namespace tovek
