#pragma once

#include <string_view>

#include "authoring/unit_draft.h"
#include "common/json.h"

namespace tovek {

// The member of a table-of-contents object that marks a unit the learner made in the program,
// so the editor offers to edit it in place. Older copies of the program ignore it.
inline constexpr std::string_view kLearnerMadeMember = "직접만든유닛";

// Members a learner-made unit keeps for its next edit: the sheet's grammar point and English title.
inline constexpr std::string_view kPointMember = "문법포인트";
inline constexpr std::string_view kEnglishTitleMember = "영문제목";

// True when a fair answer is written in the answer-pattern notation rather than as a sentence.
bool is_answer_pattern(std::string_view answer);

// The unit's object in toc.json: "제목", "강의영상", then "허용답안" (literal answers) and
// "답안패턴" (patterns) by sentence number when there are any; for a learner-made unit the
// grammar point and English title when given, and the learner-made mark.
Json toc_entry(const UnitDraft& unit, bool learner_made);

// The unit's array in units.json: one {Korean: English} object per sentence, in order.
Json units_entry(const UnitDraft& unit);

}  // namespace tovek
