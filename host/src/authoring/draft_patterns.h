#pragma once

#include <expected>
#include <string>
#include <string_view>

#include "authoring/unit_draft.h"

namespace tovek {

// Refuses a unit with a malformed answer pattern before anything is recorded or written, naming
// every one in the words check_archive uses for it: "답안 패턴이 올바르지 않습니다: Unit40 3번
// 1번째 패턴 5번째 글자 (괄호 짝이 맞지 않음)". `unit_name` stands for the unit in that message
// (its key, or what the editor calls a unit that has none yet). Patterns are counted per sentence
// as they are stored, each once.
std::expected<void, std::string> check_draft_patterns(const UnitDraft& unit,
                                                      std::string_view unit_name);

}  // namespace tovek
