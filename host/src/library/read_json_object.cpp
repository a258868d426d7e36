/*
 * Reads a content file's bytes and rejects them before any parse if they are not UTF-8 or nest too
 * deep. It then parses the text past any leading byte order marks and requires an object. Each
 * failure becomes one message that begins with the file's path text.
 */
#include "library/read_json_object.h"

#include <string_view>

#include "common/file_bytes.h"
#include "common/json_read.h"
#include "common/path_text.h"

namespace tovek {
namespace {

constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";

std::string unreadable(const std::filesystem::path& file, const std::string& reason) {
  return path_text(file) + " 을(를) 읽을 수 없습니다: " + reason;
}

}  // namespace

std::string_view ContentText::text() const {
  // The loop strips every leading mark, not just one, so a file saved with two marks still starts
  // at its JSON.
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
  // The depth check runs on the raw text, so a file that nests too deep fails before any parse is
  // tried. It reports as a format failure, not as unreadable.
  if (json_nests_too_deep(content.text())) {
    return std::unexpected(content_parse_failure(file, json_too_deep_reason()));
  }
  return content;
}

std::string content_parse_failure(const std::filesystem::path& file, const std::string& reason) {
  return path_text(file) + " 형식이 올바르지 않습니다: " + reason;
}

std::string content_not_object(const std::filesystem::path& file) {
  return path_text(file) + " 형식이 올바르지 않습니다.";
}

std::expected<Json, std::string> read_json_object(const std::filesystem::path& file) {
  auto content = read_content_text(file);
  if (!content) return std::unexpected(content.error());
  // text() views content's own bytes, so content must stay alive until parse_json returns.
  auto value = parse_json(content->text());
  if (!value) return std::unexpected(content_parse_failure(file, value.error()));
  if (!value->is_object()) return std::unexpected(content_not_object(file));
  return std::move(*value);
}

}  // namespace tovek
