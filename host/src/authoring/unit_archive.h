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

#include "authoring/unit_draft.h"

namespace tovek {

// An existing recording of a sentence of this unit with exactly this English, to copy instead of
// recording again; none when the sentence is new or its English changed.
using RecordingLookup = std::function<std::optional<std::filesystem::path>(
    std::size_t number, std::string_view english)>;

// Told (done, total) steps: one per sentence, one for the picture, one for the archive.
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

// Writes one unit as an archive in the import layout at `target`: data/toc.json and
// data/units.json with its entry, a recording per sentence (made here unless `reuse` has one),
// and its overview picture. A sentence the synthesiser cannot speak is left without a recording
// and listed; stopping, an unusable grammar point or a failed write fail the whole archive and
// leave `target` as it was. The error is a Korean message.
std::expected<UnitArchiveReport, std::string> write_unit_archive(
    const UnitArchiveRequest& request, const std::filesystem::path& target);

}  // namespace tovek
