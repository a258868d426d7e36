#include "authoring/unit_archive.h"

#include "authoring/archive_writer.h"
#include "authoring/sheet_layout.h"
#include "authoring/sheet_picture.h"
#include "authoring/speech.h"
#include "authoring/unit_content.h"
#include "common/json_style.h"

namespace tovek {
namespace {

std::expected<std::string, std::string> overview_picture(const UnitDraft& unit) {
  auto svg = sheet_svg(unit);
  if (!svg) return std::unexpected(svg.error());
  return render_png(*svg);
}

// The recording entries, each copied from an earlier one or made now.
std::expected<std::vector<ArchiveEntry>, std::string> recording_entries(
    const UnitArchiveRequest& request, UnitArchiveReport& report, std::size_t total) {
  std::vector<ArchiveEntry> entries;
  const auto& sentences = request.unit.sentences;
  for (std::size_t i = 0; i < sentences.size(); ++i) {
    if (request.stop.stop_requested()) return std::unexpected(std::string(kRecordingCancelled));
    const auto number = i + 1;
    const auto name = "mp3/" + request.unit.key + "_" + std::to_string(number) + ".mp3";
    std::optional<std::filesystem::path> earlier;
    if (request.reuse) earlier = request.reuse(number, sentences[i].english);
    if (earlier) {
      entries.push_back({name, *earlier});
      ++report.reused;
    } else if (auto mp3 = record_sentence(sentences[i].english, request.stop)) {
      entries.push_back({name, std::move(*mp3)});
      ++report.recorded;
    } else if (request.stop.stop_requested()) {
      return std::unexpected(mp3.error());
    } else {
      report.missing_audio.push_back(number);
    }
    if (request.progress) request.progress(number, total);
  }
  return entries;
}

}  // namespace

std::expected<UnitArchiveReport, std::string> write_unit_archive(
    const UnitArchiveRequest& request, const std::filesystem::path& target) {
  const auto& unit = request.unit;
  const std::size_t total = unit.sentences.size() + 2;
  if (request.progress) request.progress(0, total);
  UnitArchiveReport report;
  auto picture = overview_picture(unit);
  if (!picture) return std::unexpected(picture.error());
  auto recordings = recording_entries(request, report, total);
  if (!recordings) return std::unexpected(recordings.error());
  if (request.progress) request.progress(total - 1, total);

  std::vector<ArchiveEntry> entries = {
      {"data/toc.json", to_json_text(Json{{unit.key, toc_entry(unit, request.learner_made)}}),
       true},
      {"data/units.json", to_json_text(Json{{unit.key, units_entry(unit)}}), true},
      {"images/" + unit.key + ".png", std::move(*picture)},
  };
  std::ranges::move(*recordings, std::back_inserter(entries));
  auto written = write_archive(target, entries);
  if (!written) return std::unexpected(written.error());
  if (request.progress) request.progress(total, total);
  return report;
}

}  // namespace tovek
