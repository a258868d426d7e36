/*
 * Validates a draft's answer patterns by building the table-of-contents entry the draft would be
 * stored as and running the archive check's pattern rules on it.
 */
#include "authoring/draft_patterns.h"

#include "authoring/unit_content.h"
#include "import/accepted_answers_check.h"

namespace tovek {

std::expected<void, std::string> check_draft_patterns(const UnitDraft& unit,
                                                      std::string_view unit_name) {
  const Json entry = toc_entry(unit, false);
  const auto patterns = entry.find("답안패턴");
  if (patterns == entry.end()) return {};
  Json findings = Json::array();
  check_answer_patterns(std::string(unit_name), *patterns, unit.sentences.size(), findings);
  if (findings.empty()) return {};
  std::string message = "답안 패턴이 올바르지 않습니다: ";
  for (std::size_t i = 0; i < findings.size(); ++i) {
    // Findings are joined with ", " into one message, so every malformed pattern is named at once.
    message += (i ? ", " : "") + describe_pattern_finding(findings[i]);
  }
  return std::unexpected(message);
}

}  // namespace tovek
