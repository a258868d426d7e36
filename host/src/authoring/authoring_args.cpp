/*
 * Reads text arguments for authoring commands: optional_text does the type check and trimming,
 * required_text adds the non-empty rule on top of it, and unit_key_arg puts a unit key in
 * canonical form.
 */
#include "authoring/authoring_args.h"

#include "library/unit_rules.h"

namespace tovek {
namespace {

// For example problem("make_archive", "title", what) gives `make_archive: "title" ` followed by
// `what`.
std::string problem(std::string_view command, std::string_view key, std::string_view what) {
  return std::string(command) + ": \"" + std::string(key) + "\" " + std::string(what);
}

}  // namespace

std::expected<std::string, std::string> optional_text(const Json& args, std::string_view key,
                                                      std::string_view command) {
  if (!args.is_object())
    return std::unexpected(std::string(command) + ": 인수는 JSON 객체여야 합니다.");
  const auto it = args.find(key);
  if (it == args.end() || it->is_null()) return std::string();
  // A NUL byte would cut a path short and name another file than the one given.
  if (!it->is_string() || it->get_ref<const std::string&>().find('\0') != std::string::npos) {
    return std::unexpected(problem(command, key, "값은 글자여야 합니다."));
  }
  // Because of trimming, a value of only white space comes back empty, the same as an absent or
  // null one, and required_text then refuses it.
  return std::string(trim_white_space(it->get_ref<const std::string&>()));
}

std::expected<std::string, std::string> required_text(const Json& args, std::string_view key,
                                                      std::string_view command) {
  auto text = optional_text(args, key, command);
  if (text && text->empty()) return std::unexpected(problem(command, key, "값을 주세요."));
  return text;
}

std::expected<std::string, std::string> unit_key_arg(std::string_view text) {
  // Text without a number, such as "Unit", is refused before unit_key is asked for a canonical
  // form.
  if (!unit_number(text)) {
    return std::unexpected("유닛 키에는 번호가 있어야 합니다 (예: Unit13): " + std::string(text));
  }
  return unit_key(text);
}

}  // namespace tovek
