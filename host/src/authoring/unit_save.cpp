/*
 * Turns the editor's unit into a saved unit of the data folder. decode_unit_draft checks the
 * editor's JSON by passing its sentences through the same row checks as a spreadsheet table.
 * save_unit then refuses edits to units that are not learner-made and checks the answer patterns.
 * It records audio, reusing earlier recordings matched by English sentence. Under the data-folder
 * lock it picks a key for a new unit, writes a one-unit archive to a temporary file and imports
 * it. Recording runs before the lock is taken, while choosing the key and importing share one hold
 * of it.
 */
#include "authoring/unit_save.h"

#include <map>

#include "authoring/authoring_args.h"
#include "authoring/draft_patterns.h"
#include "authoring/make_archive.h"
#include "authoring/table_sentences.h"
#include "authoring/unit_content.h"
#include "common/data_folder_lock.h"
#include "common/temp_file.h"
#include "import/import_archive.h"
#include "library/library.h"
#include "library/read_json_object.h"
#include "library/unit_rules.h"

namespace tovek {
namespace {

// What a unit without a key is called in a refusal: the editor's heading for it.
constexpr std::string_view kNewUnitName = "새 유닛";

// A missing or non-text member reads as empty; text is trimmed of white space at both ends.
std::string text_member(const Json& object, std::string_view key) {
  const auto it = object.find(key);
  if (it == object.end() || !it->is_string()) return {};
  return std::string(trim_white_space(it->get_ref<const std::string&>()));
}

// The editor's rows as a table's, so both are refused for the same faults with the same words.
std::expected<std::vector<TableRow>, std::string> draft_rows(const Json& sentences) {
  if (!sentences.is_array()) return std::unexpected("문장 목록이 없습니다.");
  std::vector<TableRow> rows;
  for (const auto& sentence : sentences) {
    if (!sentence.is_object()) return std::unexpected("문장 목록이 올바르지 않습니다.");
    // Rows are numbered from 1 in order, and the cells are Korean, English, then each answer, the
    // layout the table checks expect.
    TableRow row{rows.size() + 1, {text_member(sentence, "ko"), text_member(sentence, "en")}};
    if (const auto answers = sentence.find("answers"); answers != sentence.end()) {
      for (const auto& answer : *answers) {
        // Answers that are not text are dropped without a refusal.
        if (answer.is_string()) row.cells.emplace_back(trim_white_space(answer.get<std::string>()));
      }
    }
    rows.push_back(std::move(row));
  }
  return rows;
}

// The unit's object in toc.json, or null when the folder has no such unit.
Json toc_object(const std::filesystem::path& data_dir, std::string_view key) {
  auto toc = read_json_object(data_dir / "data" / "toc.json");
  // An unreadable toc.json counts as holding no such unit, so check_editable lets the save
  // through.
  if (!toc) return nullptr;
  for (const auto& [name, value] : toc->items()) {
    if (unit_key(name) == key) return value;
  }
  return nullptr;
}

std::expected<void, std::string> check_editable(const std::filesystem::path& data_dir,
                                                const std::string& key) {
  const Json entry = toc_object(data_dir, key);
  // Only a unit present in toc.json without the learner-made mark is refused; a key the folder
  // does not hold passes.
  if (entry.is_object() && !entry.value(std::string(kLearnerMadeMember), false)) {
    return std::unexpected(key +
                           "는 직접 만든 유닛이 아니라서 고칠 수 없습니다. '복사해서 편집'으로 "
                           "새 유닛을 만들어 주세요.");
  }
  return {};
}

// The recordings the unit has now, by their English: a sentence keeps its recording when only
// its Korean, its answers or its place changed.
std::map<std::string, std::filesystem::path> recordings_by_english(
    const std::filesystem::path& data_dir, const std::string& key) {
  std::map<std::string, std::filesystem::path> recordings;
  auto library = get_library(data_dir);
  // Without a library the map is empty and no recording is offered for reuse.
  if (!library) return recordings;
  for (const auto& unit : (*library)["units"]) {
    if (unit["id"] != key) continue;
    for (const auto& sentence : unit["sentences"]) {
      if (sentence["audio"].is_string()) {
        // emplace keeps the first recording when two sentences share the same English.
        recordings.emplace(sentence["en"].get<std::string>(), sentence["audio"].get<std::string>());
      }
    }
  }
  return recordings;
}

}  // namespace

std::expected<UnitDraft, std::string> decode_unit_draft(const Json& draft) {
  if (!draft.is_object()) return std::unexpected("유닛 내용이 올바르지 않습니다.");
  UnitDraft unit{text_member(draft, "key"),     text_member(draft, "title"),
                 text_member(draft, "titleEn"), text_member(draft, "point"),
                 text_member(draft, "video"),   {}};
  // The title is required; the key is checked by unit_key_arg only when given, an empty key
  // meaning a new unit.
  if (unit.title.empty()) return std::unexpected("유닛 제목을 써 주세요.");
  if (!unit.key.empty()) {
    auto key = unit_key_arg(unit.key);
    if (!key) return std::unexpected(key.error());
    unit.key = *key;
  }
  // A draft without "sentences" passes null, which draft_rows refuses.
  auto rows = draft_rows(draft.value("sentences", Json()));
  if (!rows) return std::unexpected(rows.error());
  auto sentences = table_sentences(*rows);
  if (!sentences) return std::unexpected(sentences.error());
  unit.sentences = std::move(*sentences);
  return unit;
}

std::expected<Json, std::string> save_unit(const std::filesystem::path& data_dir, UnitDraft unit,
                                           const UnitProgress& progress, std::stop_token stop) {
  // Only an existing key needs the learner-made check; a new unit has nothing to overwrite.
  if (!unit.key.empty()) {
    if (auto editable = check_editable(data_dir, unit.key); !editable) {
      return std::unexpected(editable.error());
    }
  }
  // The refusal names the key, or the editor's heading for a unit without one.
  if (auto patterns = check_draft_patterns(unit, unit.key.empty() ? kNewUnitName : unit.key);
      !patterns) {
    return std::unexpected(patterns.error());
  }
  const auto earlier = recordings_by_english(data_dir, unit.key);
  // The sentence index is ignored and the match is on the exact English, so a sentence that moved
  // or got new Korean or answers finds its recording, while any change to its English finds none.
  const RecordingLookup reuse = [&earlier](std::size_t, std::string_view english) {
    const auto it = earlier.find(std::string(english));
    return it == earlier.end() ? std::nullopt : std::optional(it->second);
  };
  // The unit moves into the request; from here on only request.unit holds it.
  UnitArchiveRequest request{std::move(unit), true, reuse, progress, stop};
  auto recordings = record_unit(request);
  if (!recordings) return std::unexpected(recordings.error());

  // A new unit's key is taken and the unit imported under one hold of the lock: another writer
  // (say tovek-cli import_data) can take no key in between for the import to merge into.
  auto lock = DataFolderLock::acquire(data_dir);
  if (!lock) return std::unexpected(lock.error());
  // A new unit's key is chosen only now, after recording and under the lock, so the key it gets is
  // the one the import sees.
  if (request.unit.key.empty()) {
    auto key = next_free_unit_key(data_dir);
    if (!key) return std::unexpected(key.error());
    request.unit.key = *key;
  }
  // The archive is written under the system's temporary folder, outside the data folder.
  auto archive = TempFile::create_beside(std::filesystem::temp_directory_path() / "tovek-unit.zip");
  if (!archive) return std::unexpected("임시 파일을 만들지 못했습니다: " + archive.error());
  auto written = write_recorded_unit(request, *recordings, archive->path());
  if (!written) return std::unexpected(written.error());
  // The one-unit archive goes through the same import as any archive a learner brings in.
  auto summary = import_archive(data_dir, archive->path(), {});
  if (!summary) return std::unexpected(summary.error());
  // The recorded, reused and missing counts come from record_unit's report, not from the import.
  const auto& report = recordings->report;
  return Json{{"unit", request.unit.key},
              {"recorded", report.recorded},
              {"reused", report.reused},
              {"missingAudio", report.missing_audio},
              {"import", to_json(*summary)}};
}

}  // namespace tovek
