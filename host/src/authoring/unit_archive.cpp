#include "authoring/unit_archive.h"

#include <atomic>
#include <mutex>
#include <thread>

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

// One sentence's recording: copied from an earlier one, made now, or none when the synthesiser
// could not speak it.
struct Recording {
  std::optional<ArchiveEntry> entry;
  bool reused = false;
};

Recording record_one(const UnitArchiveRequest& request, std::size_t index) {
  const auto& sentence = request.unit.sentences[index];
  const auto number = index + 1;
  const auto name = "mp3/" + request.unit.key + "_" + std::to_string(number) + ".mp3";
  if (request.reuse) {
    if (auto earlier = request.reuse(number, sentence.english)) {
      return {ArchiveEntry{name, *earlier}, true};
    }
  }
  if (auto mp3 = record_sentence(sentence.english, request.stop)) {
    return {ArchiveEntry{name, std::move(*mp3)}, false};
  }
  return {};
}

// Records on two threads: Flite's synthesis takes turns, but the encoding of one sentence runs
// beside the synthesis of the next, so a unit saves in well under the time of one thread.
std::vector<Recording> record_all(const UnitArchiveRequest& request, std::size_t total) {
  const std::size_t count = request.unit.sentences.size();
  std::vector<Recording> recordings(count);
  std::atomic<std::size_t> next{0};
  std::mutex progress_mutex;
  std::size_t done = 0;
  auto work = [&] {
    while (!request.stop.stop_requested()) {
      const std::size_t index = next++;
      if (index >= count) return;
      recordings[index] = record_one(request, index);
      std::lock_guard lock(progress_mutex);
      if (request.progress) request.progress(++done, total);
    }
  };
  {
    std::jthread helper(work);
    work();
  }
  return recordings;
}

// The recording entries in sentence order, counted into the report.
std::expected<std::vector<ArchiveEntry>, std::string> recording_entries(
    const UnitArchiveRequest& request, UnitArchiveReport& report, std::size_t total) {
  auto recordings = record_all(request, total);
  if (request.stop.stop_requested()) return std::unexpected(std::string(kRecordingCancelled));
  std::vector<ArchiveEntry> entries;
  for (std::size_t i = 0; i < recordings.size(); ++i) {
    if (!recordings[i].entry) {
      report.missing_audio.push_back(i + 1);
      continue;
    }
    ++(recordings[i].reused ? report.reused : report.recorded);
    entries.push_back(std::move(*recordings[i].entry));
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
