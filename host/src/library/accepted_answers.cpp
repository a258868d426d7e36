#include "library/accepted_answers.h"

#include <charconv>
#include <optional>
#include <string>
#include <string_view>

#include "library/unit_rules.h"

namespace tovek {
namespace {

constexpr const char* kProperty = "허용답안";

std::optional<std::uint32_t> sentence_number(std::string_view name) {
  std::uint32_t number = 0;
  const auto [end, error] = std::from_chars(name.data(), name.data() + name.size(), number);
  if (name.empty() || error != std::errc() || end != name.data() + name.size() || number == 0) {
    return std::nullopt;
  }
  return number;
}

Json texts_of(const Json& value) {
  Json texts = Json::array();
  if (!value.is_array()) return texts;
  for (const auto& element : value) {
    if (!element.is_string()) continue;
    const auto text = trim_white_space(element.get_ref<const std::string&>());
    if (!text.empty()) texts.push_back(std::string(text));
  }
  return texts;
}

}  // namespace

AcceptedAnswers accepted_answers(const Json* properties) {
  AcceptedAnswers answers;
  if (properties == nullptr) return answers;
  const auto table = properties->find(kProperty);
  if (table == properties->end() || !table->is_object()) return answers;
  for (const auto& [name, value] : table->items()) {
    const auto number = sentence_number(name);
    if (!number) continue;
    Json texts = texts_of(value);
    if (!texts.empty()) answers[*number] = std::move(texts);
  }
  return answers;
}

}  // namespace tovek
