/*
 * Parses unit identifiers and media file names. An identifier is "unit", "uni" or "un" in any
 * ASCII case, then optional white space, then decimal digits that fit 32 bits. unit_key,
 * image_unit and audio_key all go through unit_number, so a change to these rules moves keys,
 * pictures and recordings together. White space means the Unicode White_Space table, matched on
 * UTF-8 bytes.
 */
#include "library/unit_rules.h"

#include <array>
#include <cstdio>

namespace tovek {
namespace {

// The Unicode White_Space characters, UTF-8 encoded.
constexpr std::array<std::string_view, 25> kWhiteSpace = {
    "\t",           "\n",           "\v",           "\f",           "\r",           " ",
    "\xC2\x85",     "\xC2\xA0",     "\xE1\x9A\x80", "\xE2\x80\x80", "\xE2\x80\x81", "\xE2\x80\x82",
    "\xE2\x80\x83", "\xE2\x80\x84", "\xE2\x80\x85", "\xE2\x80\x86", "\xE2\x80\x87", "\xE2\x80\x88",
    "\xE2\x80\x89", "\xE2\x80\x8A", "\xE2\x80\xA8", "\xE2\x80\xA9", "\xE2\x80\xAF", "\xE2\x81\x9F",
    "\xE3\x80\x80"};

// Returns the length of one matched character only; trim_start and trim_white_space loop to remove
// runs. No table entry is a prefix of another, so the table's order never changes the match.
size_t leading_space_length(std::string_view text) {
  for (auto space : kWhiteSpace) {
    if (text.starts_with(space)) return space.size();
  }
  return 0;
}

size_t trailing_space_length(std::string_view text) {
  for (auto space : kWhiteSpace) {
    if (text.ends_with(space)) return space.size();
  }
  return 0;
}

// Which bytes begin (or end) some white-space character, taken from the table above: a text
// whose first and last bytes are neither cannot start or end with white space.
constexpr std::array<bool, 256> space_edge_bytes(bool first) {
  std::array<bool, 256> bytes{};
  for (auto space : kWhiteSpace) {
    bytes[static_cast<unsigned char>(first ? space.front() : space.back())] = true;
  }
  return bytes;
}
constexpr auto kSpaceFirstBytes = space_edge_bytes(true);
constexpr auto kSpaceLastBytes = space_edge_bytes(false);

std::string_view trim_start(std::string_view text) {
  while (size_t n = leading_space_length(text)) text.remove_prefix(n);
  return text;
}

std::string ascii_lower(std::string_view text) {
  std::string lower(text);
  for (char& c : lower) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return lower;
}

bool is_digit(char c) {
  return c >= '0' && c <= '9';
}

// One or more decimal digits whose value fits 32 bits; leading zeros allowed.
std::optional<std::uint32_t> parse_u32(std::string_view digits) {
  if (digits.empty()) return std::nullopt;
  std::uint64_t value = 0;
  for (char c : digits) {
    if (!is_digit(c)) return std::nullopt;
    // Checking after each digit keeps value at or below 2^32 before the next multiply, so the
    // 64-bit value never wraps. "4294967296" fails on its last digit, while "0004294967295"
    // passes.
    value = value * 10 + static_cast<std::uint64_t>(c - '0');
    if (value > UINT32_MAX) return std::nullopt;
  }
  return static_cast<std::uint32_t>(value);
}

std::string_view without_prefix(std::string_view lower) {
  // The longest prefix is tried first. With "un" first, "unit7" would leave "it7" and fail. No
  // prefix, or a bare prefix, gives an empty rest, which unit_number reads as no number.
  for (std::string_view prefix : {"unit", "uni", "un"}) {
    if (lower.starts_with(prefix)) return lower.substr(prefix.size());
  }
  return {};
}

bool ends_with_ascii_nocase(std::string_view text, std::string_view lower_suffix) {
  return text.size() >= lower_suffix.size() &&
         ascii_lower(text.substr(text.size() - lower_suffix.size())) == lower_suffix;
}

// "Unit01_3 2" -> "Unit01_3": the blank-and-digits addition the desktop gives a copied file.
std::optional<std::string_view> strip_copy_number(std::string_view stem) {
  // Only the last blank counts. "Unit01_3 2" gives "Unit01_3", while "Unit01_3 x" or a trailing
  // blank gives none, and audio_key keeps the stem unchanged.
  const size_t blank = stem.rfind(' ');
  if (blank == std::string_view::npos) return std::nullopt;
  const auto digits = stem.substr(blank + 1);
  if (digits.empty() || digits.find_first_not_of("0123456789") != std::string_view::npos) {
    return std::nullopt;
  }
  return stem.substr(0, blank);
}

}  // namespace

std::string_view trim_white_space(std::string_view text) {
  // Nearly every text starts and ends with a letter or a mark; only the others are looked up.
  if (!text.empty() && !kSpaceFirstBytes[static_cast<unsigned char>(text.front())] &&
      !kSpaceLastBytes[static_cast<unsigned char>(text.back())]) {
    return text;
  }
  text = trim_start(text);
  while (size_t n = trailing_space_length(text)) text.remove_suffix(n);
  return text;
}

std::optional<std::uint32_t> unit_number(std::string_view id) {
  // " UN 3 " trims to "UN 3", lowers and drops "un", and trim_start leaves "3", giving 3. White
  // space inside the digits fails.
  const std::string lower = ascii_lower(trim_white_space(id));
  const std::string_view rest = without_prefix(lower);
  if (rest.empty()) return std::nullopt;
  return parse_u32(trim_start(rest));
}

std::string unit_key(std::string_view id) {
  const auto number = unit_number(id);
  if (!number) return std::string(trim_white_space(id));
  char key[16];
  // %02u pads but never truncates: 7 gives "Unit07" and 123 gives "Unit123". Sixteen bytes hold
  // "Unit", ten digits and the terminator. "unit7" and "Uni007" share one key.
  const int length = std::snprintf(key, sizeof key, "Unit%02u", static_cast<unsigned>(*number));
  return std::string(key, static_cast<size_t>(length));
}

std::optional<std::uint32_t> image_unit(std::string_view file_name) {
  for (std::string_view extension : {".jpg", ".jpeg", ".png"}) {
    if (ends_with_ascii_nocase(file_name, extension)) {
      return unit_number(file_name.substr(0, file_name.size() - extension.size()));
    }
  }
  return std::nullopt;
}

// For example, "Unit01_+3 2.MP3" lowers, drops ".mp3" and " 2", and splits at the last underscore
// into "unit01" and "+3". That gives unit 1, sentence 3 and numbered_copy true.
std::optional<AudioKey> audio_key(std::string_view file_name) {
  const std::string lower = ascii_lower(file_name);
  std::string_view stem = lower;
  if (!stem.ends_with(".mp3")) return std::nullopt;
  stem.remove_suffix(4);
  const auto original = strip_copy_number(stem);
  if (original) stem = *original;
  const size_t underscore = stem.rfind('_');
  if (underscore == std::string_view::npos) return std::nullopt;
  auto sentence_text = stem.substr(underscore + 1);
  if (sentence_text.starts_with('+')) sentence_text.remove_prefix(1);
  const auto unit = unit_number(stem.substr(0, underscore));
  const auto sentence = parse_u32(sentence_text);
  if (!unit || !sentence) return std::nullopt;
  return AudioKey{*unit, *sentence, original.has_value()};
}

}  // namespace tovek
