#pragma once

#include <cstddef>
#include <expected>
#include <filesystem>
#include <functional>
#include <optional>
#include <stop_token>
#include <string>
#include <string_view>
#include <vector>

#include "authoring/archive_writer.h"
#include "authoring/unit_draft.h"

namespace tovek {

// An existing recording of a sentence of this unit with exactly this English, to copy instead of
// recording again; none when the sentence is new or its English changed.
using RecordingLookup = std::function<std::optional<std::filesystem::path>(
    std::size_t number, std::string_view english)>;

// Told (done, total) steps: one per sentence, one for the picture, one for the archive. Called
// from the recording threads one at a time.
using UnitProgress = std::function<void(std::size_t done, std::size_t total)>;

struct UnitArchiveReport {
  std::size_t recorded = 0;
  std::size_t reused = 0;
  std::vector<std::size_t> missing_audio;  // sentence numbers no recording could be made for
};

struct UnitArchiveRequest {
  UnitDraft unit;
  bool learner_made = false;
  RecordingLookup reuse;
  UnitProgress progress;
  std::stop_token stop;
};

// A unit's recordings, one per sentence in order (none where the synthesiser could not speak
// it), made before the unit has to have its key.
struct UnitRecordings {
  std::vector<std::optional<EntryContent>> by_sentence;
  UnitArchiveReport report;
};

// Records every sentence of the unit that `reuse` has no recording for, on two threads. Steps
// 0 to one per sentence of the whole write are reported. The unit's key may still be empty.
// Fails when stopped, and before any recording when the grammar point does not fit the picture.
std::expected<UnitRecordings, std::string> record_unit(const UnitArchiveRequest& request);

// Writes one unit as an archive in the import layout at `target`: data/toc.json and
// data/units.json with its entry, the recordings, and its overview picture drawn here. The
// picture's and the archive's steps are reported. An unusable grammar point or a failed write
// fail the whole archive and leave `target` as it was. The error is a Korean message.
std::expected<void, std::string> write_recorded_unit(const UnitArchiveRequest& request,
                                                     const UnitRecordings& recordings,
                                                     const std::filesystem::path& target);

// Both in one: records the unit (the key set) and writes its archive. A sentence the
// synthesiser cannot speak is left without a recording and listed; stopping fails the whole
// archive and leaves `target` as it was.
std::expected<UnitArchiveReport, std::string> write_unit_archive(
    const UnitArchiveRequest& request, const std::filesystem::path& target);

}  // namespace tovek
