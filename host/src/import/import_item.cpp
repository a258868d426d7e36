/*
 * Decides from an archive entry's name whether it is a content file, a picture or a recording, and
 * what canonical name it gets in the data folder. The name is split on either slash kind. Only the
 * last folder, compared case-insensitively, picks the rule for the file name, and the result
 * carries the target name that media_path joins to its folder.
 */
#include "import/import_item.h"

#include <algorithm>
#include <string>
#include <vector>

#include "library/unit_rules.h"

namespace tovek {
namespace {

// Only A to Z are folded, so other bytes, including those of multibyte UTF-8 letters, keep their
// case.
std::string ascii_lower(std::string_view text) {
  std::string lower(text);
  std::ranges::transform(lower, lower.begin(), [](char c) {
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
  });
  return lower;
}

// "\" counts as a separator because some Windows tools store it. Empty parts vanish, so leading,
// trailing and doubled separators do not matter.
std::vector<std::string> path_parts(std::string_view name) {
  // Starts with one empty part so that the first character has somewhere to go. For "a//b/" the
  // parts grow as ["a"], ["a",""], ["a","b"], ["a","b",""], and the last empty one is dropped. An
  // empty name gives no parts.
  std::vector<std::string> parts(1);
  for (const char c : name) {
    if (c != '/' && c != '\\') {
      parts.back().push_back(c);
    } else if (!parts.back().empty()) {
      parts.emplace_back();
    }
  }
  if (parts.back().empty()) parts.pop_back();
  return parts;
}

bool is_excluded_part(const std::string& part) {
  return part == "__MACOSX" || part == ".." || part.starts_with("._");
}

std::string unit_prefix(std::uint32_t unit) {
  // Units below ten get a leading zero: 7 gives "Unit07", and 12 gives "Unit12".
  return (unit < 10 ? "Unit0" : "Unit") + std::to_string(unit);
}

std::optional<EntryClass> classify_image(std::string_view file) {
  const auto unit = image_unit(file);
  if (!unit) return std::nullopt;
  // The extension is lowercased, so with unit 3 "x.JPG" targets "Unit03.jpg". With no dot, npos +
  // 1 wraps to 0 and the whole name is taken.
  const auto extension = ascii_lower(file.substr(file.rfind('.') + 1));
  return EntryClass{ItemKind::Image, unit_prefix(*unit) + "." + extension};
}

std::optional<EntryClass> classify_audio(std::string_view file) {
  const auto key = audio_key(file);
  if (!key) return std::nullopt;
  // Unit 1, sentence 3 gives "Unit01_3.mp3". Plain files and numbered copies share this target and
  // differ only in the flag.
  return EntryClass{ItemKind::Audio,
                    unit_prefix(key->unit) + "_" + std::to_string(key->sentence) + ".mp3",
                    key->numbered_copy};
}

std::optional<EntryClass> classify_content(std::string_view file) {
  const auto lower = ascii_lower(file);
  // The whole file name must match after lowercasing. Any other file in a data folder gives no
  // class.
  if (lower == "toc.json") return EntryClass{ItemKind::Toc, {}};
  if (lower == "units.json") return EntryClass{ItemKind::Units, {}};
  return std::nullopt;
}

}  // namespace

std::vector<std::string> entry_path_parts(std::string_view name) {
  return path_parts(name);
}

const char* media_folder_name(ItemKind kind) {
  return kind == ItemKind::Image ? "images" : "mp3";
}

std::string media_path(const EntryClass& what) {
  return std::string(media_folder_name(what.kind)) + '/' + what.target;
}

bool is_folder_entry(std::string_view raw_name) {
  return !raw_name.empty() && (raw_name.back() == '/' || raw_name.back() == '\\');
}

std::optional<EntryClass> classify_entry(std::string_view name) {
  const auto parts = path_parts(name);
  // Fewer than two parts means the file sits in the archive's root, or the name was empty.
  if (parts.size() < 2 || std::ranges::any_of(parts, is_excluded_part)) return std::nullopt;
  // The lowercased parent, so ".../DATA/Toc.JSON" is treated as content.
  const auto folder = ascii_lower(parts[parts.size() - 2]);
  const std::string_view file = parts.back();
  if (folder == "data") return classify_content(file);
  if (folder == "images") return classify_image(file);
  if (folder == "mp3") return classify_audio(file);
  return std::nullopt;
}

}  // namespace tovek
