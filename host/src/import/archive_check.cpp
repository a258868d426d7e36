/*
 * Dry-runs an archive import and reports what it would do, without writing to the data folder.
 * run_check opens and scans the archive, then reads every recognised entry into an ArchiveRead:
 * media go to a MediaPreview, and the table of contents and units are parsed. preview_folder
 * merges those with the folder's current files, and build_report compares the before and after
 * objects through MemberIndex tables. It fills one report with per-unit records and problem lists,
 * and is_clean marks the report clean only when every list is empty. Any exception is turned into
 * an error text by check_archive.
 */
#include "import/archive_check.h"

#include <strings.h>

#include <algorithm>
#include <map>
#include <optional>
#include <set>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "common/path_text.h"
#include "import/accepted_answers_check.h"
#include "import/archive_media.h"
#include "import/content_equal.h"
#include "import/content_preview.h"
#include "import/import_archive.h"
#include "import/import_scan.h"
#include "library/unit_rules.h"

namespace tovek {
namespace {

namespace fs = std::filesystem;

constexpr char kAcceptedAnswers[] = "허용답안";
constexpr char kAnswerPatterns[] = "답안패턴";

// What the copy phase would gather: the two content objects (the last of each kind wins), the
// names of every entry read as one of them, and the pictures and recordings.
struct ArchiveRead {
  std::optional<Json> toc;
  std::optional<Json> units;
  MediaPreview media;
  // Keyed by the target file, so same_targets can tell when two entries wrote the same content
  // file.
  std::map<std::string, std::vector<std::string>> content_names{};
};

std::expected<void, std::string> read_items(const ZipReader& zip, const ScanResult& scan,
                                            ArchiveRead& read) {
  for (const auto& item : scan.items) {
    auto bytes = read_import_item(zip, item);
    // Any entry that cannot be read or parsed fails the whole check rather than being skipped.
    if (!bytes) return std::unexpected(bytes.error());
    if (item.what.kind == ItemKind::Image || item.what.kind == ItemKind::Audio) {
      read.media.add(item, *bytes);
      continue;
    }
    auto object = parse_import_content(item, *bytes);
    if (!object) return std::unexpected(object.error());
    const bool toc = item.what.kind == ItemKind::Toc;
    (toc ? read.toc : read.units) = std::move(*object);
    read.content_names[toc ? "data/toc.json" : "data/units.json"].push_back(item.name);
  }
  return {};
}

// Why the scan passes over an entry, in the order in which the classification decides.
const char* skip_reason(std::string_view name) {
  const auto parts = entry_path_parts(name);
  // Checks run in order: an entry outside any folder first, then any path part that is a macOS
  // folder, a parent reference or an AppleDouble file. Only then is it judged by the folder
  // holding it.
  if (parts.size() < 2) return "rootFile";
  for (const auto& part : parts) {
    if (part == "__MACOSX") return "macosFolder";
    if (part == "..") return "parentFolder";
    if (part.starts_with("._")) return "appleDouble";
  }
  const char* folder = parts[parts.size() - 2].c_str();
  // strcasecmp ignores case, so an entry inside "MP3" is explained like one inside "mp3".
  if (::strcasecmp(folder, "data") == 0) return "otherDataFile";
  if (::strcasecmp(folder, "images") == 0) return "imageNameWithoutUnit";
  if (::strcasecmp(folder, "mp3") == 0) return "audioNameWithoutSentence";
  return "unknownFolder";
}

Json skipped_entries(const ZipReader& zip, const ScanResult& scan) {
  std::set<std::uint64_t> recognised;
  for (const auto& item : scan.items) recognised.insert(item.index);
  Json skipped = Json::array();
  for (std::uint64_t index = 0; index < zip.entry_count(); ++index) {
    const auto raw = zip.raw_name(index);
    // Folder entries are never reported; every other entry the scan did not take is, with a
    // reason.
    if (is_folder_entry(raw) || recognised.contains(index)) continue;
    const auto name = valid_utf8(raw);
    skipped.push_back({{"name", name}, {"reason", skip_reason(name)}});
  }
  return skipped;
}

// An object's members found by name through a table: the report looks every unit up in four
// objects, and a lookup in the object itself walks all its members (n² for n units).
class MemberIndex {
 public:
  explicit MemberIndex(const Json& object) {
    index_.reserve(object.size());
    // try_emplace keeps the first member under a repeated key. The table holds pointers into
    // `object`, which must outlive it.
    for (const auto& member : object.items()) index_.try_emplace(member.key(), &member.value());
  }

  const Json* find(const std::string& key) const {
    const auto it = index_.find(key);
    return it == index_.end() ? nullptr : it->second;
  }

 private:
  std::unordered_map<std::string, const Json*> index_;
};

// Sentences as the library counts them: every member of every object element.
std::size_t sentence_count(const MemberIndex& units, const std::string& key) {
  const Json* groups = units.find(key);
  if (groups == nullptr || !groups->is_array()) return 0;
  std::size_t count = 0;
  // An element that is no object adds nothing; a missing key or a value that is no array gives 0.
  for (const auto& group : *groups) count += group.is_object() ? group.size() : 0;
  return count;
}

bool same_member(const MemberIndex& before, const MemberIndex& after, const std::string& key) {
  const Json* old_value = before.find(key);
  const Json* new_value = after.find(key);
  // A member missing on both sides counts as unchanged; missing on one side only counts as
  // changed.
  if (old_value == nullptr || new_value == nullptr)
    return (old_value == nullptr) == (new_value == nullptr);
  return content_equal(*old_value, *new_value);
}

// The folder as it is and as the import would leave it.
struct FolderPreview {
  ContentPreview toc;
  ContentPreview units;
  FolderMedia media;
};

// The four objects of a preview, indexed once.
struct FolderLookups {
  explicit FolderLookups(const FolderPreview& folder)
      : toc_before(folder.toc.before),
        toc_after(folder.toc.after),
        units_before(folder.units.before),
        units_after(folder.units.after) {}
  // These point into the FolderPreview's before and after objects, so the preview must outlive the
  // lookups.
  MemberIndex toc_before;
  MemberIndex toc_after;
  MemberIndex units_before;
  MemberIndex units_after;
};

// The units the archive names, table of contents first, each once, as unit keys.
std::vector<std::string> named_units(const ArchiveRead& read) {
  std::vector<std::string> keys;
  std::unordered_set<std::string> seen;
  for (const auto* object : {&read.toc, &read.units}) {
    if (!*object) continue;
    for (const auto& [name, value] : (*object)->items()) {
      auto key = unit_key(name);
      // Spellings that unit_key maps to one key give one unit, placed where it first appeared.
      if (seen.insert(key).second) keys.push_back(std::move(key));
    }
  }
  return keys;
}

const char* change_of(const FolderLookups& lookups, const std::string& key) {
  // "added" means neither the current table of contents nor the current units hold the unit,
  // whatever the archive holds.
  if (!lookups.toc_before.find(key) && !lookups.units_before.find(key)) return "added";
  const bool same = same_member(lookups.toc_before, lookups.toc_after, key) &&
                    same_member(lookups.units_before, lookups.units_after, key);
  return same ? "unchanged" : "changed";
}

Json unit_record(const FolderPreview& folder, const FolderLookups& lookups,
                 const MediaPreview& media, const std::string& key) {
  const auto number = unit_number(key);
  const auto count = sentence_count(lookups.units_after, key);
  Json missing_audio = Json::array();
  // Sentences run from 1 to the count after the import. A recording counts if the archive brings
  // it or the folder already has it.
  for (std::uint32_t sentence = 1; sentence <= count; ++sentence) {
    const AudioSlot slot{number.value_or(0), sentence};
    // A key with no unit number can match no media, so every sentence of it is missing audio and
    // it has no image.
    const bool heard =
        number && (media.audio_slots().contains(slot) || folder.media.audio_slots.contains(slot));
    if (!heard) missing_audio.push_back(sentence);
  }
  const bool image = number && (media.image_units().contains(*number) ||
                                folder.media.image_units.contains(*number));
  return {{"id", key},
          {"change", change_of(lookups, key)},
          {"sentences", count},
          {"missingAudio", std::move(missing_audio)},
          {"image", image}};
}

// Pictures for no unit, and recordings for no sentence, of the library after the import.
void unmatched_media(const FolderLookups& lookups, const MediaPreview& media, Json& report) {
  for (const auto* item : media.written()) {
    if (item->what.kind == ItemKind::Image) {
      const auto key = unit_key(fs::path(item->what.target).stem().string());
      // A picture matches if either object after the import names its unit.
      if (!lookups.toc_after.find(key) && !lookups.units_after.find(key)) {
        report["unmatchedImages"].push_back(item->name);
      }
      continue;
    }
    const auto audio = audio_key(item->what.target);
    const auto key = unit_key("Unit" + std::to_string(audio->unit));
    // A unit with no sentences after the import has a count of 0, so every recording for it is
    // unmatched.
    if (audio->sentence > sentence_count(lookups.units_after, key)) {
      report["unmatchedAudio"].push_back(item->name);
    }
  }
}

// The answer tables of every unit the table of contents names, as the import would leave them.
void answer_tables(const FolderLookups& lookups, const std::optional<Json>& toc, Json& report) {
  if (!toc) return;
  std::set<std::string> checked;
  for (const auto& [name, ignored] : toc->items()) {
    const auto key = unit_key(name);
    // Spellings of the same unit are checked only once.
    if (!checked.insert(key).second) continue;
    // Looked up in the merged table of contents, so tables already in the folder are checked along
    // with those the archive brings.
    const Json* properties = lookups.toc_after.find(key);
    if (!properties || !properties->is_object()) continue;
    const auto sentences = sentence_count(lookups.units_after, key);
    if (properties->contains(kAcceptedAnswers)) {
      check_accepted_answers(key, (*properties)[kAcceptedAnswers], sentences,
                             report["acceptedAnswers"]);
    }
    if (properties->contains(kAnswerPatterns)) {
      check_answer_patterns(key, (*properties)[kAnswerPatterns], sentences,
                            report["answerPatterns"]);
    }
  }
}

// Two spellings of one unit in one file: the merge keeps the last value at the first place,
// which an author rarely means, and readers that kept both apart would show two units.
void duplicate_keys(const char* file, const std::optional<Json>& object, Json& report) {
  if (!object) return;
  std::map<std::string, std::vector<std::string>> names;
  std::vector<std::string> order;
  for (const auto& [name, value] : object->items()) {
    auto& spellings = names[unit_key(name)];
    // Keys are listed in the order they first appear in the file; only keys written in two or more
    // ways are reported.
    if (spellings.empty()) order.push_back(unit_key(name));
    spellings.push_back(name);
  }
  for (const auto& key : order) {
    if (names[key].size() < 2) continue;
    report["duplicateKeys"].push_back({{"file", file}, {"key", key}, {"names", names[key]}});
  }
}

// Every file the archive writes more than once, content files included: only the last entry
// counts, which an author rarely means.
void same_targets(const ArchiveRead& read, Json& report) {
  auto names_by_target = read.content_names;
  // map::insert keeps an existing key, so a media target never replaces a content file's list.
  names_by_target.insert(read.media.names_by_target().begin(), read.media.names_by_target().end());
  for (const auto& [target, names] : names_by_target) {
    if (names.size() > 1) report["sameTarget"].push_back({{"target", target}, {"names", names}});
  }
}

void set_aside(const FolderPreview& folder, Json& report) {
  for (const auto& [file, content] :
       {std::pair{"data/units.json", &folder.units}, std::pair{"data/toc.json", &folder.toc}}) {
    if (content->set_aside_reason.empty()) continue;
    // Only files whose preview gave a reason to set them aside are listed, units.json before
    // toc.json.
    report["setAside"].push_back({{"file", file}, {"reason", content->set_aside_reason}});
  }
}

bool is_clean(const Json& report) {
  for (const auto& unit : report["units"]) {
    // A unit without sentences, with missing recordings or with no picture is enough to make the
    // report unclean.
    if (unit["sentences"] == 0 || !unit["missingAudio"].empty() || !unit["image"]) return false;
  }
  for (const char* list : {"skipped", "unmatchedAudio", "unmatchedImages", "acceptedAnswers",
                           "answerPatterns", "duplicateKeys", "sameTarget", "setAside"}) {
    if (!report[list].empty()) return false;
  }
  return true;
}

Json build_report(const FolderPreview& folder, const ArchiveRead& read, Json skipped) {
  Json report = {
      {"clean", false}, {"import", Json::object()}, {"sentenceCount", 0}, {"units", Json::array()}};
  report["skipped"] = std::move(skipped);
  for (const char* list : {"unmatchedAudio", "unmatchedImages", "acceptedAnswers", "answerPatterns",
                           "duplicateKeys", "sameTarget", "setAside"}) {
    report[list] = Json::array();
  }
  const FolderLookups lookups(folder);
  std::size_t sentences = 0;
  for (const auto& key : named_units(read)) {
    auto unit = unit_record(folder, lookups, read.media, key);
    // sentenceCount sums only the units the archive names, not the whole library.
    sentences += unit["sentences"].get<std::size_t>();
    report["units"].push_back(std::move(unit));
  }
  report["sentenceCount"] = sentences;
  report["import"] =
      to_json(ImportSummary{folder.toc.added, folder.toc.updated, read.media.images_written(),
                            read.media.audio_written(), report["skipped"].size()});
  unmatched_media(lookups, read.media, report);
  answer_tables(lookups, read.toc, report);
  duplicate_keys("toc.json", read.toc, report);
  duplicate_keys("units.json", read.units, report);
  same_targets(read, report);
  set_aside(folder, report);
  // Runs last, after every list has been filled.
  report["clean"] = is_clean(report);
  return report;
}

// The import merges sentences first, so a units.json it cannot read fails it first.
std::expected<FolderPreview, std::string> preview_folder(const fs::path& data_dir,
                                                         const ArchiveRead& read) {
  auto units = preview_content(data_dir / "data" / "units.json", read.units);
  if (!units) return std::unexpected(units.error());
  auto toc = preview_content(data_dir / "data" / "toc.json", read.toc);
  if (!toc) return std::unexpected(toc.error());
  // Built in declaration order (toc, units, media), although units was previewed first.
  return FolderPreview{std::move(*toc), std::move(*units), read_folder_media(data_dir)};
}

std::expected<Json, std::string> run_check(const fs::path& data_dir, const fs::path& archive) {
  auto zip = open_import_archive(archive);
  if (!zip) return std::unexpected(zip.error());
  auto scan = scan_archive(*zip, EntriesOpened::Every);
  if (!scan) return std::unexpected(scan.error());
  if (auto brings = require_content_file(scan->items); !brings) {
    return std::unexpected(brings.error());
  }
  // The media preview is set up from the data folder and the scanned items before any entry is
  // read.
  ArchiveRead read{{}, {}, MediaPreview(data_dir, scan->items)};
  if (auto ok = read_items(*zip, *scan, read); !ok) return std::unexpected(ok.error());
  auto folder = preview_folder(data_dir, read);
  if (!folder) return std::unexpected(folder.error());
  // skipped_entries needs both the archive and the scan to find the entries the scan passed over.
  return build_report(*folder, read, skipped_entries(*zip, *scan));
}

}  // namespace

std::expected<Json, std::string> check_archive(const fs::path& data_dir, const fs::path& archive) {
  try {
    return run_check(data_dir, archive);
  } catch (const std::exception& e) {
    // An exception anywhere in the check becomes an error text for the caller instead of leaving
    // this function.
    return std::unexpected(std::string("검사 중 예기치 않은 오류가 발생했습니다: ") + e.what());
  }
}

}  // namespace tovek
