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
  if (value.is_number_unsigned() && value.get<std::uint64_t>() <= UINT32_MAX) {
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

// A member of the NewResult object, read with `read`; "missing field" when it is absent.
template <typename Read>
auto field(const Json& object, const char* name, Read read) -> decltype(read(object)) {
  const auto it = object.find(name);
  if (it == object.end()) return std::unexpected(std::string("missing field `") + name + "`");
  return read(*it);
}

std::expected<NewResult, std::string> as_new_result(const Json& value) {
  if (!value.is_object()) return std::unexpected(invalid_type(value, "struct NewResult"));
  auto unit = field(value, "unit", as_string);
  if (!unit) return std::unexpected(unit.error());
  auto total = field(value, "total", as_u32);
  if (!total) return std::unexpected(total.error());
  auto wrong = field(value, "wrong", as_u32);
  if (!wrong) return std::unexpected(wrong.error());
  auto duration = field(value, "durationSecs", as_f64);
  if (!duration) return std::unexpected(duration.error());
  return NewResult{std::move(*unit), *total, *wrong, *duration};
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

}  // namespace tovek
