#include "import/accepted_answers_check.h"

#include <algorithm>
#include <cstdint>
#include <optional>

namespace tovek {
namespace {

// Decimal digits without a leading zero, at least 1, fitting 32 bits like every sentence number.
std::optional<std::uint32_t> sentence_number(const std::string& name) {
  if (name.empty() || name.size() > 10 || name.front() == '0') return std::nullopt;
  if (!std::ranges::all_of(name, [](char c) { return c >= '0' && c <= '9'; })) return std::nullopt;
  const auto value = std::stoull(name);
  if (value > UINT32_MAX) return std::nullopt;
  return static_cast<std::uint32_t>(value);
}

bool is_text_array(const Json& value) {
  return value.is_array() &&
         std::ranges::all_of(value, [](const Json& v) { return v.is_string(); });
}

Json finding(const std::string& unit, Json sentence, const char* problem) {
  return {{"unit", unit}, {"sentence", std::move(sentence)}, {"problem", problem}};
}

}  // namespace

void check_accepted_answers(const std::string& unit, const Json& answers,
                            std::size_t sentence_count, Json& findings) {
  if (!answers.is_object()) {
    findings.push_back(finding(unit, nullptr, "malformed"));
    return;
  }
  for (const auto& [name, texts] : answers.items()) {
    const auto number = sentence_number(name);
    if (!number || !is_text_array(texts)) {
      findings.push_back(finding(unit, name, "malformed"));
    } else if (*number > sentence_count) {
      findings.push_back(finding(unit, name, "noSentence"));
    }
  }
}

}  // namespace tovek
