/*
 * Validates a unit's two answer tables against its sentence count and appends one JSON finding per
 * problem to a shared findings array, which the caller reports. The accepted answers get only a
 * shape check; the patterns are also checked element by element with check_answer_pattern.
 * describe_pattern_finding turns a pattern finding back into a line of text for the report's
 * summary.
 */
#include "import/accepted_answers_check.h"

#include <algorithm>
#include <cstdint>
#include <optional>

#include "library/answer_patterns.h"

namespace tovek {
namespace {

// Decimal digits without a leading zero, at least 1, fitting 32 bits like every sentence number.
std::optional<std::uint32_t> sentence_number(const std::string& name) {
  // A name of 10 digits may still exceed 32 bits, so it is accepted here and checked against
  // UINT32_MAX after parsing: "4294967296" is rejected. Leading-zero names and "0" itself are
  // rejected here.
  if (name.empty() || name.size() > 10 || name.front() == '0') return std::nullopt;
  if (!std::ranges::all_of(name, [](char c) { return c >= '0' && c <= '9'; })) return std::nullopt;
  const auto value = std::stoull(name);
  if (value > UINT32_MAX) return std::nullopt;
  return static_cast<std::uint32_t>(value);
}

bool is_text_array(const Json& value) {
  // An empty array passes, since all_of holds over no elements.
  return value.is_array() &&
         std::ranges::all_of(value, [](const Json& v) { return v.is_string(); });
}

Json finding(const std::string& unit, Json sentence, const char* problem) {
  return {{"unit", unit}, {"sentence", std::move(sentence)}, {"problem", problem}};
}

Json pattern_finding(const std::string& unit, Json sentence, const char* reason) {
  return {{"unit", unit}, {"sentence", std::move(sentence)}, {"reason", reason}};
}

// The problem of one element of a well-formed member, if it has one.
std::optional<Json> element_finding(const std::string& unit, std::uint32_t sentence,
                                    std::size_t index, const Json& element) {
  // index is zero-based here; describe_pattern_finding adds 1 when showing it to a person.
  Json found = {{"unit", unit}, {"sentence", sentence}, {"index", index}};
  if (!element.is_string()) {
    found["reason"] = "notText";
    return found;
  }
  const auto error = check_answer_pattern(element.get_ref<const std::string&>());
  // A pattern with no error produces no finding at all.
  if (!error) return std::nullopt;
  found["position"] = error->position;
  found["reason"] = pattern_problem_name(error->problem);
  return found;
}

// Korean names of the reasons, for the summary a person reads.
const char* reason_words(const std::string& reason) {
  if (reason == "unbalanced") return "괄호 짝이 맞지 않음";
  if (reason == "barOutsideGroup") return "괄호 밖의 |";
  if (reason == "gluedGroup") return "괄호가 단어에 붙어 있음";
  if (reason == "matchesNothing") return "아무 단어도 없을 수 있음";
  if (reason == "tooDeep") return "괄호가 너무 깊게 겹침";
  if (reason == "tooLong") return "너무 김";
  if (reason == "notText") return "글이 아님";
  if (reason == "noSentence") return "그런 문장 없음";
  // The last text serves "malformed" and any reason not named above.
  return "형식이 맞지 않음";
}

}  // namespace

void check_answer_patterns(const std::string& unit, const Json& patterns,
                           std::size_t sentence_count, Json& findings) {
  if (!patterns.is_object()) {
    findings.push_back(pattern_finding(unit, nullptr, "malformed"));
    return;
  }
  // Each member is checked on its own, so one bad member never hides findings for the others.
  for (const auto& [name, texts] : patterns.items()) {
    const auto number = sentence_number(name);
    if (!number || !texts.is_array()) {
      // A numeric name keeps its number even when its value is malformed; only a name that is no
      // number is reported as written.
      findings.push_back(pattern_finding(unit, number ? Json(*number) : Json(name), "malformed"));
    } else if (*number > sentence_count) {
      // A sentence count of 0 makes every well-named member "noSentence".
      findings.push_back(pattern_finding(unit, *number, "noSentence"));
    } else {
      for (std::size_t index = 0; index < texts.size(); ++index) {
        if (auto found = element_finding(unit, *number, index, texts[index])) {
          findings.push_back(std::move(*found));
        }
      }
    }
  }
}

std::string describe_pattern_finding(const Json& finding) {
  std::string where = finding["unit"].get<std::string>();
  if (!finding["sentence"].is_null()) {
    const auto& sentence = finding["sentence"];
    where += " " + (sentence.is_string() ? sentence.get<std::string>() : sentence.dump()) + "번";
  }
  if (finding.contains("index"))
    where += " " + std::to_string(finding["index"].get<int>() + 1) + "째";
  if (finding.contains("position")) {
    where += " " + std::to_string(finding["position"].get<int>()) + "번째 글자";
  }
  return where + " (" + reason_words(finding["reason"].get<std::string>()) + ")";
}

void check_accepted_answers(const std::string& unit, const Json& answers,
                            std::size_t sentence_count, Json& findings) {
  if (!answers.is_object()) {
    findings.push_back(finding(unit, nullptr, "malformed"));
    return;
  }
  for (const auto& [name, texts] : answers.items()) {
    const auto number = sentence_number(name);
    if (!number || !is_text_array(texts)) {
      // Unlike the pattern check, the sentence here is always the member name as text, numeric or
      // not.
      findings.push_back(finding(unit, name, "malformed"));
    } else if (*number > sentence_count) {
      findings.push_back(finding(unit, name, "noSentence"));
    }
  }
}

}  // namespace tovek
