#include "library/read_json_object.h"

#include <string_view>

#include "common/file_bytes.h"
#include "common/path_text.h"

namespace tovek {
namespace {

constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";

// Writing and converting values recurses once per level, so a file of a few hundred kilobytes of
// "[" would overflow the stack. Real content files nest four levels deep.
constexpr int kMaxNesting = 512;

// True when arrays and objects in `text` nest deeper than kMaxNesting (brackets inside strings
// do not count).
bool nested_too_deep(std::string_view text) {
  int depth = 0;
  bool in_string = false;
  bool escaped = false;
  for (char c : text) {
    if (in_string) {
      if (escaped) {
        escaped = false;
      } else if (c == '\\') {
        escaped = true;
      } else if (c == '"') {
        in_string = false;
      }
    } else if (c == '"') {
      in_string = true;
    } else if (c == '[' || c == '{') {
      if (++depth > kMaxNesting) return true;
    } else if (c == ']' || c == '}') {
      --depth;
    }
  }
  return false;
}

std::string unreadable(const std::filesystem::path& file, const std::string& reason) {
  return path_text(file) + " 을(를) 읽을 수 없습니다: " + reason;
}

// nlohmann prefixes its messages with "[json.exception.parse_error.101] "; the rest is the reason.
std::string parse_reason(const nlohmann::json::exception& error) {
  std::string_view text = error.what();
  if (text.starts_with('[')) {
    const size_t end = text.find("] ");
    if (end != std::string_view::npos) text.remove_prefix(end + 2);
  }
  return std::string(text);
}

}  // namespace

std::string_view ContentText::text() const {
  std::string_view text = bytes;
  while (text.starts_with(kByteOrderMark)) text.remove_prefix(kByteOrderMark.size());
  return text;
}

std::expected<ContentText, std::string> read_content_text(const std::filesystem::path& file) {
  auto bytes = read_file_bytes(file);
  if (!bytes) return std::unexpected(unreadable(file, bytes.error()));
  // The parser only checks UTF-8 inside strings; the whole file must be text. People count the
  // bytes of a file from 1.
  if (auto offset = invalid_utf8_offset(*bytes)) {
    return std::unexpected(unreadable(
        file, "올바른 UTF-8이 아닙니다 (" + std::to_string(*offset + 1) + "번째 바이트)"));
  }
  ContentText content{std::move(*bytes)};
  if (nested_too_deep(content.text())) {
    return std::unexpected(path_text(file) + " 형식이 올바르지 않습니다: 배열과 객체가 " +
                           std::to_string(kMaxNesting) + "단계보다 깊게 중첩되어 있습니다");
  }
  return content;
}

std::string content_parse_failure(const std::filesystem::path& file,
                                  const nlohmann::json::exception& error) {
  return path_text(file) + " 형식이 올바르지 않습니다: " + parse_reason(error);
}

std::string content_not_object(const std::filesystem::path& file) {
  return path_text(file) + " 형식이 올바르지 않습니다.";
}

std::expected<Json, std::string> read_json_object(const std::filesystem::path& file) {
  auto content = read_content_text(file);
  if (!content) return std::unexpected(content.error());
  Json value;
  try {
    value = Json::parse(content->text());
  } catch (const nlohmann::json::exception& error) {
    // Besides syntax errors this catches numbers beyond the double range ("1e400").
    return std::unexpected(content_parse_failure(file, error));
  }
  if (!value.is_object()) return std::unexpected(content_not_object(file));
  return value;
}

}  // namespace tovek
