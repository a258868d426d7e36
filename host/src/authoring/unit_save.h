#pragma once

#include <expected>
#include <filesystem>
#include <stop_token>
#include <string>

#include "authoring/unit_archive.h"
#include "common/json.h"

namespace tovek {

// A unit from the editor: {"key" (empty for a new unit), "title", "titleEn", "point", "video",
// "sentences": [{"ko", "en", "answers": [...]}]}. Checked like a table's rows (line N is row N).
std::expected<UnitDraft, std::string> decode_unit_draft(const Json& draft);

// Saves a unit the learner made into the data folder: a new one under the next free key, or one
// of their own in place (a shipped or imported unit is refused: the editor copies it first).
// A malformed answer pattern is refused before anything is recorded (see check_draft_patterns).
// Only sentences that are new or whose English changed are recorded; the rest keep their
// recording. The unit goes in as an archive through the import, so it follows the import's
// rules (keys, merge, bounds, staged writes, the data-folder lock); a new unit's key is chosen
// under that same lock. The result names the unit, what was recorded and reused, the sentences
// left without a recording, and the import summary.
std::expected<Json, std::string> save_unit(const std::filesystem::path& data_dir, UnitDraft unit,
                                           const UnitProgress& progress, std::stop_token stop);

}  // namespace tovek
