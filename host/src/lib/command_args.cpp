#include "lib/command_args.h"

#include <cstdint>

#include "common/json_style.h"

namespace tovek {
namespace {

// How a value that does not fit looks in the problem description, e.g. "integer `-1`".
std::string describe(const Json& value) {
  switch (value.type()) {
    case Json::value_t::null:
      return "null";
    case Json::value_t::boolean:
      return "boolean `" + to_json_line(value) + "`";
    case Json::value_t::number_integer:
    case Json::value_t::number_unsigned:
      return "integer `" + to_json_line(value) + "`";
    case Json::value_t::number_float:
      return "floating point `" + to_json_line(value) + "`";
    case Json::value_t::string:
      return "string " + to_json_line(value);
    case Json::value_t::array:
      return "sequence";
    default:
      return "map";
  }
}

std::string invalid_type(const Json& value, std::string_view expected) {
  return "invalid type: " + describe(value) + ", expected " + std::string(expected);
}

std::string rejection(std::string_view key, std::string_view command, const std::string& problem) {
  return "invalid args `" + std::string(key) + "` for command `" + std::string(command) +
         "`: " + problem;
}

// The argument value under `key`, or the description of its absence.
std::expected<const Json*, std::string> argument(const Json& args, std::string_view key,
                                                 std::string_view command) {
  if (args.is_object()) {
    const auto it = args.find(key);
    if (it != args.end()) return &*it;
  }
  return std::unexpected("command " + std::string(command) + " missing required key " +
                         std::string(key));
}

std::expected<std::string, std::string> as_string(const Json& value) {
  if (!value.is_string()) return std::unexpected(invalid_type(value, "a string"));
  return value.get<std::string>();
}

std::expected<std::uint32_t, std::string> as_u32(const Json& value) {
  // Parsed text holds a count as unsigned; a document built in code may hold it signed.
  if (value.is_number_integer() && value.get<std::int64_t>() >= 0 &&
      value.get<std::uint64_t>() <= UINT32_MAX) {
    return static_cast<std::uint32_t>(value.get<std::uint64_t>());
  }
  if (value.is_number_integer()) {
    return std::unexpected("invalid value: " + describe(value) + ", expected u32");
  }
  return std::unexpected(invalid_type(value, "u32"));
}

// open() would silently stop at a NUL byte and act on another file than the one named.
std::expected<std::string, std::string> as_path_text(const Json& value) {
  auto text = as_string(value);
  if (text && text->find('\0') != std::string::npos) {
    return std::unexpected("invalid value: " + describe(value) + ", expected a path without NUL");
  }
  return text;
}

std::expected<double, std::string> as_f64(const Json& value) {
  if (!value.is_number()) return std::unexpected(invalid_type(value, "f64"));
  return value.get<double>();
}

// A member of an argument object, read with `read`; "missing field" when it is absent.
template <typename Read>
auto field(const Json& object, const char* name, Read read) -> decltype(read(object)) {
  const auto it = object.find(name);
  if (it == object.end()) return std::unexpected(std::string("missing field `") + name + "`");
  return read(*it);
}

// Reads member `name` of `object` with `read` into `target`; false with `error` set on failure.
template <typename Read, typename Target>
bool read_member(const Json& object, const char* name, Read read, Target& target,
                 std::string& error) {
  auto value = field(object, name, read);
  if (!value) {
    error = value.error();
    return false;
  }
  target = std::move(*value);
  return true;
}

std::expected<NewResult, std::string> as_new_result(const Json& value) {
  if (!value.is_object()) return std::unexpected(invalid_type(value, "struct NewResult"));
  NewResult result;
  std::string error;
  const bool read = read_member(value, "unit", as_string, result.unit, error) &&
                    read_member(value, "total", as_u32, result.total, error) &&
                    read_member(value, "wrong", as_u32, result.wrong, error) &&
                    read_member(value, "durationSecs", as_f64, result.duration_secs, error);
  if (!read) return std::unexpected(error);
  return result;
}

std::expected<bool, std::string> as_bool(const Json& value) {
  if (!value.is_boolean()) return std::unexpected(invalid_type(value, "a boolean"));
  return value.get<bool>();
}

// Times are whole milliseconds since the epoch.
std::expected<std::int64_t, std::string> as_i64(const Json& value) {
  if (value.is_number_integer() && !value.is_number_unsigned()) return value.get<std::int64_t>();
  if (value.is_number_unsigned() && value.get<std::uint64_t>() <= INT64_MAX) {
    return static_cast<std::int64_t>(value.get<std::uint64_t>());
  }
  if (value.is_number_unsigned()) {
    return std::unexpected("invalid value: " + describe(value) + ", expected i64");
  }
  return std::unexpected(invalid_type(value, "i64"));
}

// A small enumeration sent as its number, e.g. a rating from 1 to 4.
auto as_between(std::uint32_t low, std::uint32_t high) {
  return [low, high](const Json& value) -> std::expected<std::uint32_t, std::string> {
    auto number = as_u32(value);
    if (number && (*number < low || *number > high)) {
      return std::unexpected("invalid value: " + describe(value) + ", expected an integer from " +
                             std::to_string(low) + " to " + std::to_string(high));
    }
    return number;
  };
}

// A sentence without a recording may come as "" or null.
std::expected<std::string, std::string> as_optional_string(const Json& value) {
  if (value.is_null()) return std::string();
  return as_string(value);
}

template <typename Read>
auto as_sequence(Read read) {
  using Item = typename decltype(read(Json()))::value_type;
  return [read](const Json& value) -> std::expected<std::vector<Item>, std::string> {
    if (!value.is_array()) return std::unexpected(invalid_type(value, "a sequence"));
    std::vector<Item> items;
    items.reserve(value.size());
    for (const auto& element : value) {
      auto item = read(element);
      if (!item) return std::unexpected(item.error());
      items.push_back(std::move(*item));
    }
    return items;
  };
}

std::expected<std::string, std::string> as_run_kind(const Json& value) {
  auto kind = as_string(value);
  if (kind && *kind != "unit" && *kind != "review" && *kind != "drill") {
    return std::unexpected("unknown variant `" + *kind +
                           "`, expected one of `unit`, `review`, `drill`");
  }
  return kind;
}

// The scheduler's card is kept as the page sent it; only what the log queries by is checked.
std::expected<void, std::string> check_card(const Json& card, ReviewAttempt& attempt) {
  if (!card.is_object()) return std::unexpected(invalid_type(card, "struct Card"));
  auto due = field(card, "due", as_i64);
  if (!due) return std::unexpected(due.error());
  auto state = field(card, "state", as_between(0, 3));
  if (!state) return std::unexpected(state.error());
  if (const auto last = card.find("last_review"); last != card.end() && !last->is_null()) {
    if (auto time = as_i64(*last); !time) return std::unexpected(time.error());
  }
  attempt.card = card;
  attempt.due = *due;
  attempt.state = static_cast<int>(*state);
  return {};
}

std::expected<ReviewAttempt, std::string> as_review_attempt(const Json& value) {
  if (!value.is_object()) return std::unexpected(invalid_type(value, "struct ReviewAttempt"));
  ReviewAttempt attempt;
  std::uint32_t rating = 0;
  std::string error;
  const bool read = read_member(value, "unit", as_string, attempt.unit, error) &&
                    read_member(value, "no", as_u32, attempt.no, error) &&
                    read_member(value, "ko", as_string, attempt.ko, error) &&
                    read_member(value, "en", as_string, attempt.en, error) &&
                    read_member(value, "audio", as_optional_string, attempt.audio, error) &&
                    read_member(value, "answeredAt", as_i64, attempt.answered_at, error) &&
                    read_member(value, "tries", as_between(1, 3), attempt.tries, error) &&
                    read_member(value, "hint", as_bool, attempt.hint, error) &&
                    read_member(value, "revealed", as_bool, attempt.revealed, error) &&
                    read_member(value, "typed", as_sequence(as_string), attempt.typed, error) &&
                    read_member(value, "rating", as_between(1, 4), rating, error);
  if (!read) return std::unexpected(error);
  attempt.rating = static_cast<int>(rating);
  const auto card = value.find("card");
  if (card == value.end()) return std::unexpected(std::string("missing field `card`"));
  if (auto checked = check_card(*card, attempt); !checked) return std::unexpected(checked.error());
  return attempt;
}

std::expected<ReviewRun, std::string> as_review_run(const Json& value) {
  if (!value.is_object()) return std::unexpected(invalid_type(value, "struct ReviewRun"));
  ReviewRun run;
  std::string error;
  if (!read_member(value, "kind", as_run_kind, run.kind, error) ||
      !read_member(value, "attempts", as_sequence(as_review_attempt), run.attempts, error)) {
    return std::unexpected(error);
  }
  return run;
}

template <typename Decode>
auto decode(const Json& args, std::string_view key, std::string_view command, Decode decode_value)
    -> decltype(decode_value(args)) {
  auto value = argument(args, key, command);
  if (!value) return std::unexpected(rejection(key, command, value.error()));
  auto decoded = decode_value(**value);
  if (!decoded) return std::unexpected(rejection(key, command, decoded.error()));
  return decoded;
}

}  // namespace

std::expected<std::filesystem::path, std::string> decode_path_arg(const Json& args,
                                                                  std::string_view command) {
  auto text = decode(args, "path", command, as_path_text);
  if (!text) return std::unexpected(text.error());
  return std::filesystem::path(*text);
}

std::expected<NewResult, std::string> decode_result_arg(const Json& args,
                                                        std::string_view command) {
  return decode(args, "result", command, as_new_result);
}

std::expected<ReviewRun, std::string> decode_run_arg(const Json& args, std::string_view command) {
  return decode(args, "run", command, as_review_run);
}

std::expected<std::string, std::string> decode_unit_arg(const Json& args,
                                                        std::string_view command) {
  return decode(args, "unit", command, as_string);
}

std::expected<std::string, std::string> decode_text_arg(const Json& args, std::string_view key,
                                                        std::string_view command) {
  return decode(args, key, command, as_string);
}

}  // namespace tovek
