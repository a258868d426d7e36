/*
 * Writes strings into JSON text that is assembled by hand, matching what to_json_line writes.
 * Valid UTF-8 is copied in runs, with only quotes, backslashes and control bytes escaped. Invalid
 * text is handed to the Json serializer instead.
 */
#include "library/json_string.h"

#include "common/json_style.h"
#include "common/path_text.h"

namespace tovek {
namespace {

constexpr char kHex[] = "0123456789abcdef";

void append_escaped(std::string& out, char c) {
  switch (c) {
    case '"':
      out += "\\\"";
      return;
    case '\\':
      out += "\\\\";
      return;
    case '\b':
      out += "\\b";
      return;
    case '\f':
      out += "\\f";
      return;
    case '\n':
      out += "\\n";
      return;
    case '\r':
      out += "\\r";
      return;
    case '\t':
      out += "\\t";
      return;
    default:
      out += "\\u00";
      out += kHex[(c >> 4) & 0xF];
      out += kHex[c & 0xF];
  }
}

bool needs_escape(char c) {
  // The cast matters where char is signed: without it, bytes of 0x80 and above would be negative
  // and would be escaped, which breaks multi-byte UTF-8.
  return static_cast<unsigned char>(c) < 0x20 || c == '"' || c == '\\';
}

void append_escaped_text(std::string& out, std::string_view text) {
  size_t plain_from = 0;
  for (size_t i = 0; i < text.size(); ++i) {
    if (!needs_escape(text[i])) continue;
    // The run of plain bytes before the escape is copied with a single append.
    out.append(text, plain_from, i - plain_from);
    append_escaped(out, text[i]);
    plain_from = i + 1;
  }
  out.append(text, plain_from);
}

}  // namespace

void append_json_string(std::string& out, std::string_view text) {
  // Texts here come from checked content files and listed names, so this is the rare path.
  if (!is_valid_utf8(text)) {
    // Ill-formed text is left to to_json_line, the same writer this output must match.
    out += to_json_line(Json(std::string(text)));
    return;
  }
  append_valid_json_string(out, text);
}

void append_valid_json_string(std::string& out, std::string_view text) {
  out += '"';
  append_escaped_text(out, text);
  out += '"';
}

void append_json_string(std::string& out, std::string_view head, std::string_view tail) {
  if (!is_valid_utf8(head) || !is_valid_utf8(tail)) {
    // Two valid UTF-8 parts always join into valid UTF-8, so the parts are only joined when one of
    // them is ill-formed.
    append_json_string(out, std::string(head) + std::string(tail));
    return;
  }
  out += '"';
  append_escaped_text(out, head);
  append_escaped_text(out, tail);
  out += '"';
}

}  // namespace tovek
