#pragma once

#include <expected>
#include <string>

#include "authoring/unit_draft.h"

namespace tovek {

// The overview sheet of a made unit as SVG text: the shipped sheets' template filled the way the
// shipped data's sheet tool fills it (unit number, Korean and English titles, the grammar point
// in its pill, the key sentences English over Korean, wrapped at word boundaries). The key
// sentences are the unit's first ones, as many as fit, at most six. The error is a Korean
// message when the grammar point is too long for its one line.
std::expected<std::string, std::string> sheet_svg(const UnitDraft& unit);

}  // namespace tovek
