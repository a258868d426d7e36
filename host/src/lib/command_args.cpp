/*
 * Decodes the JSON arguments of the page's commands into typed values. Any mismatch is reported as
 * one message: a Korean sentence for the user, then an English detail in parentheses. Each public
 * decode_*_arg looks up one key through decode, which passes the value to a reader returning
 * Decoded<T>. Readers build on one another: as_between wraps as_u32, as_sequence wraps any reader,
 * and as_review_run uses as_review_attempt. Object readers chain read_member with &&, so the first
 * failing member, in the order written, is the one reported. Every reader checks the JSON type
 * before calling get.
 */
#include "lib/command_args.h"

#include <cstdint>

#include "common/json_style.h"

namespace tovek {
namespace {

// How a value that does not fit looks in the problem description, e.g. "integer `-1`".
std::string describe(const Json& value) {
  // Integers read as "integer" whether they are stored signed or unsigned, and every type not
  // listed above, objects included, reads as "map".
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

// What was wrong with an argument: a Korean sentence for the user, then the technical detail
// ("invalid type: integer `1`, expected a string") for whoever wrote the call.
struct Problem {
  std::string korean;
  std::string detail;
};

template <typename T>
using Decoded = std::expected<T, Problem>;

// invalid_type is for a value of the wrong JSON kind, and invalid_value below is for the right
// kind outside the allowed range. Both name the value through describe.
Problem invalid_type(const Json& value, std::string_view expected) {
  return {"값의 종류가 맞지 않습니다",
          "invalid type: " + describe(value) + ", expected " + std::string(expected)};
}

Problem invalid_value(const Json& value, std::string_view expected) {
  return {"값이 허용 범위를 벗어났습니다",
          "invalid value: " + describe(value) + ", expected " + std::string(expected)};
}

Problem missing_field(std::string_view name) {
  return {"`" + std::string(name) + "` 항목이 없습니다",
          "missing field `" + std::string(name) + "`"};
}

// "import_data 명령의 `path` 인수가 올바르지 않습니다: 값의 종류가 맞지 않습니다 (invalid args…)"
std::string rejection(std::string_view key, std::string_view command, const Problem& problem) {
  // For command import_data, key `path` and the value 1 where a string was expected, the detail in
  // parentheses ends with "invalid type: integer `1`, expected a string".
  return std::string(command) + " 명령의 `" + std::string(key) +
         "` 인수가 올바르지 않습니다: " + problem.korean + " (invalid args `" + std::string(key) +
         "` for command `" + std::string(command) + "`: " + problem.detail + ")";
}

// The argument value under `key`, if present.
const Json* argument(const Json& args, std::string_view key) {
  // Arguments that are not an object read as holding no key, so decode reports a missing argument
  // rather than a wrong type.
  if (!args.is_object()) return nullptr;
  const auto it = args.find(key);
  return it == args.end() ? nullptr : &*it;
}

Decoded<std::string> as_string(const Json& value) {
  if (!value.is_string()) return std::unexpected(invalid_type(value, "a string"));
  return value.get<std::string>();
}

Decoded<std::uint32_t> as_u32(const Json& value) {
  // Parsed text holds a count as unsigned; a document built in code may hold it signed.
  if (value.is_number_integer() && value.get<std::int64_t>() >= 0 &&
      value.get<std::uint64_t>() <= UINT32_MAX) {
    return static_cast<std::uint32_t>(value.get<std::uint64_t>());
  }
  if (value.is_number_integer()) {
    return std::unexpected(invalid_value(value, "u32"));
  }
  return std::unexpected(invalid_type(value, "u32"));
}

// open() would silently stop at a NUL byte and act on another file than the one named.
Decoded<std::string> as_path_text(const Json& value) {
  auto text = as_string(value);
  // A failed as_string passes through unchanged; only a string that holds a NUL is turned into an
  // invalid value.
  if (text && text->find('\0') != std::string::npos) {
    return std::unexpected(invalid_value(value, "a path without NUL"));
  }
  return text;
}

Decoded<double> as_f64(const Json& value) {
  // Any number is accepted, so the integer 12 reads as 12.0.
  if (!value.is_number()) return std::unexpected(invalid_type(value, "f64"));
  return value.get<double>();
}

// A member of an argument object, read with `read`; "missing field" when it is absent.
template <typename Read>
auto field(const Json& object, const char* name, Read read) -> decltype(read(object)) {
  // Members are found by name only, so extra members of an object are ignored by every object
  // reader here.
  const auto it = object.find(name);
  if (it == object.end()) return std::unexpected(missing_field(name));
  return read(*it);
}

// Reads member `name` of `object` with `read` into `target`; false with `error` set on failure.
template <typename Read, typename Target>
bool read_member(const Json& object, const char* name, Read read, Target& target, Problem& error) {
  auto value = field(object, name, read);
  if (!value) {
    error = value.error();
    return false;
  }
  // target is written only on success, so a failed read leaves it as it was.
  target = std::move(*value);
  return true;
}

Decoded<NewResult> as_new_result(const Json& value) {
  if (!value.is_object()) return std::unexpected(invalid_type(value, "struct NewResult"));
  NewResult result;
  Problem error;
  // && stops at the first failing member, so `error` holds that member's problem: an object
  // missing both unit and total reports unit.
  const bool read = read_member(value, "unit", as_string, result.unit, error) &&
                    read_member(value, "total", as_u32, result.total, error) &&
                    read_member(value, "wrong", as_u32, result.wrong, error) &&
                    read_member(value, "durationSecs", as_f64, result.duration_secs, error);
  if (!read) return std::unexpected(error);
  return result;
}

Decoded<bool> as_bool(const Json& value) {
  if (!value.is_boolean()) return std::unexpected(invalid_type(value, "a boolean"));
  return value.get<bool>();
}

// Times are whole milliseconds since the epoch.
Decoded<std::int64_t> as_i64(const Json& value) {
  // A signed integer is taken as it is. An unsigned one is taken only up to INT64_MAX, so
  // 9223372036854775808 is an invalid value, while 1.5 or "5" is an invalid type.
  if (value.is_number_integer() && !value.is_number_unsigned()) return value.get<std::int64_t>();
  if (value.is_number_unsigned() && value.get<std::uint64_t>() <= INT64_MAX) {
    return static_cast<std::int64_t>(value.get<std::uint64_t>());
  }
  if (value.is_number_unsigned()) {
    return std::unexpected(invalid_value(value, "i64"));
  }
  return std::unexpected(invalid_type(value, "i64"));
}

// A small enumeration sent as its number, e.g. a rating from 1 to 4.
auto as_between(std::uint32_t low, std::uint32_t high) {
  return [low, high](const Json& value) -> Decoded<std::uint32_t> {
    auto number = as_u32(value);
    // The range is checked only on a number that as_u32 accepted; that reader's own problems pass
    // through. With as_between(1, 4), 0 and 5 are invalid values that name "an integer from 1 to
    // 4".
    if (number && (*number < low || *number > high)) {
      return std::unexpected(invalid_value(
          value, "an integer from " + std::to_string(low) + " to " + std::to_string(high)));
    }
    return number;
  };
}

// A sentence without a recording may come as "" or null.
Decoded<std::string> as_optional_string(const Json& value) {
  // null becomes the empty string, so both forms read the same from here on.
  if (value.is_null()) return std::string();
  return as_string(value);
}

template <typename Read>
auto as_sequence(Read read) {
  using Item = typename decltype(read(Json()))::value_type;
  return [read](const Json& value) -> Decoded<std::vector<Item>> {
    if (!value.is_array()) return std::unexpected(invalid_type(value, "a sequence"));
    std::vector<Item> items;
    items.reserve(value.size());
    for (const auto& element : value) {
      auto item = read(element);
      // The first element that fails ends the read with that element's problem, which does not say
      // which element it was.
      if (!item) return std::unexpected(item.error());
      items.push_back(std::move(*item));
    }
    return items;
  };
}

Decoded<std::string> as_run_kind(const Json& value) {
  auto kind = as_string(value);
  // Only these three names are accepted, with a message of their own that lists them.
  if (kind && *kind != "unit" && *kind != "review" && *kind != "drill") {
    return std::unexpected(
        Problem{"학습 종류는 unit, review, drill 중 하나여야 합니다",
                "unknown variant `" + *kind + "`, expected one of `unit`, `review`, `drill`"});
  }
  return kind;
}

// The scheduler's card is kept as the page sent it; only what the log queries by is checked.
Decoded<void> check_card(const Json& card, ReviewAttempt& attempt) {
  if (!card.is_object()) return std::unexpected(invalid_type(card, "struct Card"));
  auto due = field(card, "due", as_i64);
  if (!due) return std::unexpected(due.error());
  auto state = field(card, "state", as_between(0, 3));
  if (!state) return std::unexpected(state.error());
  // last_review may be absent or null; when it holds anything else, that value must be an i64.
  if (const auto last = card.find("last_review"); last != card.end() && !last->is_null()) {
    if (auto time = as_i64(*last); !time) return std::unexpected(time.error());
  }
  // attempt is written only after every check has passed, so a rejected card leaves it untouched.
  attempt.card = card;
  attempt.due = *due;
  attempt.state = static_cast<int>(*state);
  return {};
}

Decoded<ReviewAttempt> as_review_attempt(const Json& value) {
  if (!value.is_object()) return std::unexpected(invalid_type(value, "struct ReviewAttempt"));
  ReviewAttempt attempt;
  // rating is read as a u32, the type as_between yields, and is narrowed to int once every member
  // has been read.
  std::uint32_t rating = 0;
  Problem error;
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
  // card is looked up only after the other members, so a record with a bad rating and no card
  // reports the rating.
  const auto card = value.find("card");
  if (card == value.end()) return std::unexpected(missing_field("card"));
  if (auto checked = check_card(*card, attempt); !checked) return std::unexpected(checked.error());
  return attempt;
}

Decoded<ReviewRun> as_review_run(const Json& value) {
  if (!value.is_object()) return std::unexpected(invalid_type(value, "struct ReviewRun"));
  ReviewRun run;
  Problem error;
  // kind is read before attempts, so an unknown kind is reported even when the attempts are also
  // wrong.
  if (!read_member(value, "kind", as_run_kind, run.kind, error) ||
      !read_member(value, "attempts", as_sequence(as_review_attempt), run.attempts, error)) {
    return std::unexpected(error);
  }
  return run;
}

template <typename Decode>
auto decode(const Json& args, std::string_view key, std::string_view command, Decode decode_value)
    -> std::expected<typename decltype(decode_value(args))::value_type, std::string> {
  // A missing key, including any key of a non-object args, gives missing_argument; any decoding
  // problem is wrapped by rejection with the key and the command.
  const Json* value = argument(args, key);
  if (value == nullptr) return std::unexpected(missing_argument(key, command));
  auto decoded = decode_value(*value);
  if (!decoded) return std::unexpected(rejection(key, command, decoded.error()));
  return std::move(*decoded);
}

}  // namespace

std::string missing_argument(std::string_view key, std::string_view command) {
  // import_data without `path`, for example, reads "import_data 명령에 필요한 `path` 인수가 없습니다 (command
  // import_data missing required key path)".
  return std::string(command) + " 명령에 필요한 `" + std::string(key) +
         "` 인수가 없습니다 (command " + std::string(command) + " missing required key " +
         std::string(key) + ")";
}

std::string arguments_not_an_object(std::string_view command) {
  // Unlike missing_argument and rejection, this message names no key, because it is about the
  // whole argument value.
  return std::string(command) + " 명령의 인수가 올바르지 않습니다: 인수는 객체여야 합니다 " +
         "(invalid args for command `" + std::string(command) + "`: arguments must be an object)";
}

std::expected<std::filesystem::path, std::string> decode_path_arg(const Json& args,
                                                                  std::string_view command) {
  // A string holding a NUL is refused by as_path_text before it ever becomes a
  // std::filesystem::path.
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
  // This is the same string reader as decode_unit_arg, under a key the caller names.
  return decode(args, key, command, as_string);
}

}  // namespace tovek
