/*
 * Gathers the chosen units into one archive. export_units reads toc.json and units.json, where a
 * missing file counts as empty, and the library. For each distinct key it copies the unit's
 * members of both files unchanged and lists its overview picture and sentence recordings from the
 * library. write_archive then writes the two JSON files followed by the media. A key the library
 * lacks refuses the whole export before anything is written.
 */
#include "authoring/unit_export.h"

#include "authoring/archive_writer.h"

#include <algorithm>
#include "common/json_style.h"
#include "common/path_text.h"
#include "library/library.h"
#include "library/read_json_object.h"
#include "library/unit_rules.h"

namespace tovek {
namespace {

namespace fs = std::filesystem;

// The value of the unit's member in a content object, or null when it has none.
Json member_of(const Json& content, const std::string& key) {
  for (const auto& [name, value] : content.items()) {
    if (unit_key(name) == key) return value;
  }
  return nullptr;
}

// A missing file gives an empty object, so the export takes nothing from it; a file that exists
// but fails to read passes its error up.
std::expected<Json, std::string> content_object(const fs::path& file) {
  if (!fs::exists(file)) return Json::object();
  return read_json_object(file);
}

// The key given here has already passed through unit_key, and it is compared with "id" as it
// stands.
const Json* library_unit(const Json& library, const std::string& key) {
  for (const auto& unit : library["units"]) {
    if (unit["id"] == key) return &unit;
  }
  return nullptr;
}

void add_file(std::vector<ArchiveEntry>& entries, std::string_view folder, const Json& path) {
  if (!path.is_string()) return;
  // The entry is named by the folder and the file's last component, so "/x/mp3/a.mp3" under "mp3"
  // becomes "mp3/a.mp3"; the full path is the file to copy. A non-text value adds nothing.
  const fs::path file = path.get<std::string>();
  entries.push_back({std::string(folder) + "/" + file.filename().string(), file});
}

}  // namespace

std::expected<Json, std::string> export_units(const fs::path& data_dir,
                                              const std::vector<std::string>& keys,
                                              const fs::path& target) {
  if (keys.empty()) return std::unexpected("내보낼 유닛을 고르세요.");
  auto toc = content_object(data_dir / "data" / "toc.json");
  if (!toc) return std::unexpected(toc.error());
  auto units = content_object(data_dir / "data" / "units.json");
  if (!units) return std::unexpected(units.error());
  auto library = get_library(data_dir);
  if (!library) return std::unexpected(library.error());

  Json chosen_toc = Json::object();
  Json chosen_units = Json::object();
  std::vector<ArchiveEntry> media;
  std::vector<std::string> exported;
  for (const auto& given : keys) {
    const std::string key = unit_key(given);
    // Keys that give the same unit_key are exported once, so the "units" count is the number of
    // distinct units.
    if (std::ranges::find(exported, key) != exported.end()) continue;
    exported.push_back(key);
    const Json* unit = library_unit(*library, key);
    if (unit == nullptr) return std::unexpected("데이터 폴더에 없는 유닛입니다: " + key);
    // A unit the library knows but a content file lacks gets no entry in that file's object.
    if (Json entry = member_of(*toc, key); !entry.is_null()) chosen_toc[key] = std::move(entry);
    if (Json entry = member_of(*units, key); !entry.is_null()) chosen_units[key] = std::move(entry);
    add_file(media, "images", (*unit)["image"]);
    for (const auto& sentence : (*unit)["sentences"]) add_file(media, "mp3", sentence["audio"]);
  }

  std::vector<ArchiveEntry> entries = {{"data/toc.json", to_json_text(chosen_toc), true},
                                       {"data/units.json", to_json_text(chosen_units), true}};
  // Pictures are counted by their name prefix; every other media entry came from the recordings
  // loop, so the remainder is the recordings.
  const std::size_t pictures = static_cast<std::size_t>(std::ranges::count_if(
      media, [](const ArchiveEntry& entry) { return entry.name.starts_with("images/"); }));
  const std::size_t recordings = media.size() - pictures;
  // The media follow the two JSON entries in the archive.
  std::ranges::move(media, std::back_inserter(entries));
  auto written = write_archive(target, entries);
  if (!written) return std::unexpected(written.error());
  return Json{{"units", exported.size()},
              {"audio", recordings},
              {"images", pictures},
              {"path", path_text(target)}};
}

}  // namespace tovek
