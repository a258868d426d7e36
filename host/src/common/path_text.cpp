/*
 * Checks and repairs UTF-8 by walking the bytes one sequence at a time with next_sequence.
 * invalid_utf8_offset stops at the first bad sequence. valid_utf8 copies good sequences and writes
 * one replacement per bad one. path_text applies valid_utf8 to a path's native bytes.
 */
#include "common/path_text.h"

namespace tovek {
namespace {

constexpr std::string_view kReplacement = "\xEF\xBF\xBD";

struct Sequence {
  size_t length;  // bytes consumed
  bool valid;
};

// Decodes one sequence at `pos`. An invalid one consumes its maximal well-formed prefix (at
// least one byte), the unit the Unicode standard replaces by a single U+FFFD.
Sequence next_sequence(std::string_view s, size_t pos) {
  const auto b0 = static_cast<unsigned char>(s[pos]);
  if (b0 < 0x80) return {1, true};
  size_t need = 0;
  unsigned char lo = 0x80, hi = 0xBF;
  // C0, C1, F5–FF and lone continuation bytes can never start a sequence, so they fall to the else
  // branch.
  if (b0 >= 0xC2 && b0 <= 0xDF) {
    need = 1;
  } else if (b0 >= 0xE0 && b0 <= 0xEF) {
    need = 2;
    // Narrowing the second byte's range rejects overlong forms after E0 or F0, and code points
    // above U+10FFFF after F4.
    if (b0 == 0xE0) lo = 0xA0;
    if (b0 == 0xED) hi = 0x9F;  // no surrogates
  } else if (b0 >= 0xF0 && b0 <= 0xF4) {
    need = 3;
    if (b0 == 0xF0) lo = 0x90;
    if (b0 == 0xF4) hi = 0x8F;
  } else {
    return {1, false};
  }
  size_t i = 1;
  // At the end of input the loop stops early. For E2 82 at the end, i stops at 2 while need+1 is
  // 3, giving {2, false}.
  for (; i <= need && pos + i < s.size(); ++i) {
    const auto b = static_cast<unsigned char>(s[pos + i]);
    const unsigned char min = i == 1 ? lo : 0x80;
    const unsigned char max = i == 1 ? hi : 0xBF;
    // The failing byte is not consumed. For E2 41, the result is {1, false}, and 41 is read next
    // as ASCII.
    if (b < min || b > max) return {i, false};
  }
  return {i, i == need + 1};
}

}  // namespace

std::optional<std::size_t> invalid_utf8_offset(std::string_view bytes) {
  for (size_t pos = 0; pos < bytes.size();) {
    const auto seq = next_sequence(bytes, pos);
    if (!seq.valid) return pos;
    pos += seq.length;
  }
  return std::nullopt;
}

bool is_valid_utf8(std::string_view bytes) {
  return !invalid_utf8_offset(bytes);
}

std::string valid_utf8(std::string_view bytes) {
  std::string out;
  out.reserve(bytes.size());
  for (size_t pos = 0; pos < bytes.size();) {
    const auto seq = next_sequence(bytes, pos);
    if (seq.valid) {
      out.append(bytes.substr(pos, seq.length));
    } else {
      out.append(kReplacement);
    }
    pos += seq.length;
  }
  return out;
}

std::string path_text(const std::filesystem::path& path) {
  return valid_utf8(path.native());
}

}  // namespace tovek
