/*
 * Reads two per-sentence tables from a unit's properties object: accepted answer texts and answer
 * patterns. One reader does the work for both; they differ only in the property name and in a
 * filter that decides which array elements are kept and in what form. Malformed parts are skipped
 * silently rather than reported.
 */
#include "library/accepted_answers.h"

#include <charconv>
#include <optional>
#include <string>
#include <string_view>

#include "library/answer_patterns.h"
#include "library/unit_rules.h"

namespace tovek {
namespace {

constexpr const char* kAcceptedProperty = "허용답안";
constexpr const char* kPatternProperty = "답안패턴";

// Accepts decimal digits only. For example, "3" and "03" both give 3. "", "0", "+3", " 3", "3a"
// and values past the uint32 range give nothing.
std::optional<std::uint32_t> sentence_number(std::string_view name) {
  std::uint32_t number = 0;
  const auto [end, error] = std::from_chars(name.data(), name.data() + name.size(), number);
  if (name.empty() || error != std::errc() || end != name.data() + name.size() || number == 0) {
    return std::nullopt;
  }
  return number;
}

// The text an element contributes, if any.
using KeepText = std::optional<std::string> (*)(const std::string& element);

// The trimmed text is what gets stored, not only what is tested for blankness.
std::optional<std::string> non_blank_answer(const std::string& element) {
  const auto text = trim_white_space(element);
  if (text.empty()) return std::nullopt;
  return std::string(text);
}

// check_answer_pattern returns an error only for a bad pattern, so an empty result means the
// element is kept, untrimmed.
std::optional<std::string> valid_pattern(const std::string& element) {
  if (check_answer_pattern(element)) return std::nullopt;
  return element;
}

// A value that is not an array gives an empty array, and non-string elements are skipped.
Json texts_of(const Json& value, KeepText keep) {
  Json texts = Json::array();
  if (!value.is_array()) return texts;
  for (const auto& element : value) {
    if (!element.is_string()) continue;
    if (auto text = keep(element.get_ref<const std::string&>())) texts.push_back(std::move(*text));
  }
  return texts;
}

// A per-sentence table of texts ("허용답안", "답안패턴") with what is malformed left out.
AcceptedAnswers sentence_table(const Json* properties, const char* property, KeepText keep) {
  AcceptedAnswers answers;
  if (properties == nullptr) return answers;
  const auto table = properties->find(property);
  if (table == properties->end() || !table->is_object()) return answers;
  for (const auto& [name, value] : table->items()) {
    const auto number = sentence_number(name);
    if (!number) continue;
    Json texts = texts_of(value, keep);
    // A sentence whose elements were all filtered out is left out. If two names give the same
    // number, such as "3" and "03", the one read last wins.
    if (!texts.empty()) answers[*number] = std::move(texts);
  }
  return answers;
}

}  // namespace

AcceptedAnswers accepted_answers(const Json* properties) {
  return sentence_table(properties, kAcceptedProperty, non_blank_answer);
}

AcceptedAnswers answer_patterns(const Json* properties) {
  return sentence_table(properties, kPatternProperty, valid_pattern);
}

}  // namespace tovek
