#include "authoring/unit_archive.h"

#include <atomic>
#include <mutex>
#include <thread>

#include "authoring/sheet_layout.h"
#include "authoring/sheet_picture.h"
#include "authoring/speech.h"
#include "authoring/unit_content.h"
#include "common/json_style.h"

namespace tovek {
namespace {

// Steps of a whole write: one per sentence, one for the picture, one for the archive.
std::size_t total_steps(const UnitDraft& unit) {
  return unit.sentences.size() + 2;
}

void report_step(const UnitArchiveRequest& request, std::size_t done) {
  if (request.progress) request.progress(done, total_steps(request.unit));
}

std::expected<std::string, std::string> overview_picture(const UnitDraft& unit) {
  auto svg = sheet_svg(unit);
  if (!svg) return std::unexpected(svg.error());
  return render_png(*svg);
}

// One sentence's recording: copied from an earlier one, made now, or none when the synthesiser
// could not speak it.
struct Recording {
  std::optional<EntryContent> content;
  bool reused = false;
};

Recording record_one(const UnitArchiveRequest& request, std::size_t index) {
  const auto& sentence = request.unit.sentences[index];
  if (request.reuse) {
    if (auto earlier = request.reuse(index + 1, sentence.english)) return {*earlier, true};
  }
  if (auto mp3 = record_sentence(sentence.english, request.stop)) return {std::move(*mp3), false};
  return {};
}

// Records on two threads: Flite's synthesis takes turns, but the encoding of one sentence runs
// beside the synthesis of the next, so a unit saves in well under the time of one thread.
std::vector<Recording> record_all(const UnitArchiveRequest& request) {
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
      report_step(request, ++done);
    }
  };
  {
    std::jthread helper(work);
    work();
  }
  return recordings;
}

std::string recording_name(const UnitDraft& unit, std::size_t index) {
  return "mp3/" + unit.key + "_" + std::to_string(index + 1) + ".mp3";
}

}  // namespace

std::expected<UnitRecordings, std::string> record_unit(const UnitArchiveRequest& request) {
  // The picture is drawn once the key is known; a grammar point too long for it is refused now,
  // before the learner waits for the recordings.
  if (auto sheet = sheet_svg(request.unit); !sheet) return std::unexpected(sheet.error());
  report_step(request, 0);
  auto recordings = record_all(request);
  if (request.stop.stop_requested()) return std::unexpected(std::string(kRecordingCancelled));
  UnitRecordings result;
  for (std::size_t i = 0; i < recordings.size(); ++i) {
    auto& recording = recordings[i];
    if (!recording.content)
      result.report.missing_audio.push_back(i + 1);
    else
      ++(recording.reused ? result.report.reused : result.report.recorded);
    result.by_sentence.push_back(std::move(recording.content));
  }
  return result;
}

std::expected<void, std::string> write_recorded_unit(const UnitArchiveRequest& request,
                                                     const UnitRecordings& recordings,
                                                     const std::filesystem::path& target) {
  const auto& unit = request.unit;
  auto picture = overview_picture(unit);
  if (!picture) return std::unexpected(picture.error());
  report_step(request, total_steps(unit) - 1);

  std::vector<ArchiveEntry> entries = {
      {"data/toc.json", to_json_text(Json{{unit.key, toc_entry(unit, request.learner_made)}}),
       true},
      {"data/units.json", to_json_text(Json{{unit.key, units_entry(unit)}}), true},
      {"images/" + unit.key + ".png", std::move(*picture)},
  };
  for (std::size_t i = 0; i < recordings.by_sentence.size(); ++i) {
    if (const auto& content = recordings.by_sentence[i]) {
      entries.push_back({recording_name(unit, i), *content});
    }
  }
  auto written = write_archive(target, entries);
  if (!written) return std::unexpected(written.error());
  report_step(request, total_steps(unit));
  return {};
}

std::expected<UnitArchiveReport, std::string> write_unit_archive(
    const UnitArchiveRequest& request, const std::filesystem::path& target) {
  auto recordings = record_unit(request);
  if (!recordings) return std::unexpected(recordings.error());
  auto written = write_recorded_unit(request, *recordings, target);
  if (!written) return std::unexpected(written.error());
  return recordings->report;
}

}  // namespace tovek
