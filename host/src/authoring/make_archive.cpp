/*
 * Builds a shareable one-unit archive from a command's arguments and a CSV or TSV table. The
 * arguments become a draft with a canonical unit key, and the table's rows become its sentences.
 * The answer patterns are checked, and only then is the archive written with its recordings. When
 * no key is given, next_free_unit_key picks one from the numbers of the units already in the
 * library.
 */
#include "authoring/make_archive.h"

#include "authoring/authoring_args.h"
#include "authoring/draft_patterns.h"
#include "authoring/table_reader.h"
#include "authoring/table_sentences.h"
#include "common/file_bytes.h"
#include "common/path_text.h"
#include "library/library.h"
#include "library/unit_rules.h"

namespace tovek {
namespace {

constexpr std::string_view kCommand = "make_archive";

std::expected<std::vector<DraftSentence>, std::string> read_sentences(
    const std::filesystem::path& source) {
  std::error_code error;
  // The size is checked before reading, so an oversized file is refused without being loaded into
  // memory.
  const auto size = std::filesystem::file_size(source, error);
  if (error) return std::unexpected("표 파일을 읽지 못했습니다: " + path_text(source));
  if (size > kMaxTableBytes) {
    return std::unexpected("표 파일이 너무 큽니다. 한 유닛의 표는 1MB까지 읽습니다.");
  }
  auto bytes = read_file_bytes(source);
  if (!bytes) return std::unexpected("표 파일을 읽지 못했습니다: " + path_text(source));
  auto rows = read_table(*bytes);
  if (!rows) return std::unexpected(rows.error());
  return table_sentences(*rows);
}

std::expected<UnitDraft, std::string> draft_from_args(const std::filesystem::path& data_dir,
                                                      const Json& args) {
  auto title = required_text(args, "title", kCommand);
  auto point = optional_text(args, "point", kCommand);
  auto video = optional_text(args, "video", kCommand);
  auto title_english = optional_text(args, "titleEn", kCommand);
  auto key = optional_text(args, "unit", kCommand);
  // All five are read first, and the first failure in this order is the one reported, title before
  // the rest.
  for (const auto* text : {&title, &point, &video, &title_english, &key}) {
    if (!*text) return std::unexpected(text->error());
  }
  // An empty "unit" (absent, null or blank) means the next free key; a key that is given must
  // carry a number.
  auto canonical = key->empty() ? next_free_unit_key(data_dir) : unit_key_arg(*key);
  if (!canonical) return std::unexpected(canonical.error());
  return UnitDraft{*canonical, *title, *title_english, *point, *video, {}};
}

}  // namespace

std::expected<std::string, std::string> next_free_unit_key(const std::filesystem::path& data_dir) {
  auto library = get_library(data_dir);
  if (!library) return std::unexpected(library.error());
  std::uint32_t highest = 0;
  for (const auto& unit : (*library)["units"]) {
    // Ids without a number count as 0. With Unit03 and Unit12 present, highest is 12 and the key
    // is built from "Unit13".
    highest = std::max(highest, unit_number(unit["id"].get<std::string>()).value_or(0));
  }
  return unit_key("Unit" + std::to_string(highest + 1));
}

std::expected<Json, std::string> make_archive(const std::filesystem::path& data_dir,
                                              const Json& args, const UnitProgress& progress) {
  auto source = required_text(args, "source", kCommand);
  if (!source) return std::unexpected(source.error());
  auto target = required_text(args, "path", kCommand);
  if (!target) return std::unexpected(target.error());
  auto unit = draft_from_args(data_dir, args);
  if (!unit) return std::unexpected(unit.error());
  auto sentences = read_sentences(*source);
  if (!sentences) return std::unexpected(sentences.error());
  unit->sentences = std::move(*sentences);
  // Patterns are checked before write_unit_archive, so a malformed one costs no recording time.
  if (auto patterns = check_draft_patterns(*unit, unit->key); !patterns) {
    return std::unexpected(patterns.error());
  }

  auto report = write_unit_archive({*unit, false, {}, progress, {}}, *target);
  if (!report) return std::unexpected(report.error());
  // The path is reported as absolute, so a relative "path" argument still shows where the archive
  // went.
  return Json{{"unit", unit->key},
              {"path", path_text(std::filesystem::absolute(*target))},
              {"sentences", unit->sentences.size()},
              {"recorded", report->recorded},
              {"missingAudio", report->missing_audio}};
}

}  // namespace tovek
