/*
 * Builds the SVG text of a unit's overview sheet by replacing `$name` placeholders in the built-in
 * template. sheet_svg measures the grammar-point pill and refuses a point too wide for it, then
 * fills the template; key_sentences stacks numbered blocks from sentence_block, whose lines come
 * from wrap and text_line. Widths come from per-character estimates rather than font metrics, and
 * text values are escaped before they enter the markup.
 */
#include "authoring/sheet_layout.h"

#include <glib.h>

#include <cmath>
#include <map>
#include <memory>
#include <sstream>
#include <vector>

#include "authoring/sheet_template.h"
#include "library/unit_rules.h"

namespace tovek {
namespace {

// The measures of the shipped sheets (see data/tools/draw_sheet.py, which draws those).
constexpr int kFirstRowY = 372;  // baseline of the first English line
constexpr int kTextX = 150;      // left edge of the sentence texts, right of the number badges
constexpr double kTextWidth = 1058;
constexpr int kEnglishSize = 30;
constexpr int kKoreanSize = 24;
constexpr double kLineGap = 1.3;
constexpr int kRowGap = 30;
constexpr int kSheetBottom = 930;  // no baseline may lie lower
constexpr int kPointSize = 24;
constexpr std::string_view kPointLabel = "문법 포인트";
constexpr int kPointRight = 1208;
constexpr int kPointPadding = 22;
constexpr double kPointMaxWidth = 880;
constexpr std::size_t kMaxKeySentences = 6;

// Estimated drawn width in NanumSquare: Hangul is square, Latin letters narrower. A generous
// estimate only wraps a word early, never lets a line run off the sheet.
double text_width(std::string_view text, int size) {
  // Sums ems, then scales by size: "Hi" at 30 px is (0.72 + 0.56) × 30 = 38.4. Code points from
  // U+1100 up, Hangul among them, count 0.95.
  double width = 0;
  const char* end = text.data() + text.size();
  for (const char* p = text.data(); p < end; p = g_utf8_next_char(p)) {
    gunichar ch = g_utf8_get_char(p);
    if (ch == ' ') {
      width += 0.3;
    } else if (ch >= 0x1100) {
      width += 0.95;
    } else if ((ch < 0x80 && g_ascii_isupper(static_cast<char>(ch))) || ch == 'm' || ch == 'w') {
      width += 0.72;
    } else {
      width += 0.56;
    }
  }
  return width * size;
}

// Greedy wrap at white space. A word wider than max_width still gets its own line and is never
// split; text without words yields no lines.
std::vector<std::string> wrap(std::string_view text, int size, double max_width) {
  std::vector<std::string> lines;
  std::string current;
  std::istringstream words{std::string(text)};
  for (std::string word; words >> word;) {
    std::string candidate = current.empty() ? word : current + " " + word;
    if (!current.empty() && text_width(candidate, size) > max_width) {
      lines.push_back(current);
      current = word;
    } else {
      current = candidate;
    }
  }
  if (!current.empty()) lines.push_back(current);
  return lines;
}

// The GLib copy is freed by the unique_ptr once it has been copied into the returned string.
std::string escape(std::string_view text) {
  std::unique_ptr<char, decltype(&g_free)> escaped(
      g_markup_escape_text(text.data(), static_cast<gssize>(text.size())), &g_free);
  return escaped.get();
}

struct Block {
  std::string svg;
  int last_baseline = 0;
  int next_top = 0;
};

// One line of a sentence: English lines are bold and dark, Korean ones regular and grey.
std::string text_line(int y, int size, bool english, std::string_view text) {
  return "\n  <text x=\"" + std::to_string(kTextX) + "\" y=\"" + std::to_string(y) +
         "\" font-family=\"NanumSquare\" " + (english ? "font-weight=\"bold\" " : "") +
         "font-size=\"" + std::to_string(size) + "\" fill=\"" + (english ? "#1b2a44" : "#6b7686") +
         "\">" + escape(text) + "</text>";
}

Block sentence_block(std::size_t number, const DraftSentence& sentence, int top) {
  Block block;
  // The badge circle is centred 10 px above the first baseline, and its digit sits 1 px above it.
  block.svg = "  <circle cx=\"100\" cy=\"" + std::to_string(top - 10) +
              "\" r=\"22\" fill=\"#5b8def\"/>\n  <text x=\"100\" y=\"" + std::to_string(top - 1) +
              "\" text-anchor=\"middle\" font-family=\"NanumSquare\" font-weight=\"bold\" "
              "font-size=\"22\" fill=\"#ffffff\">" +
              std::to_string(number) + "</text>";
  int y = top;
  for (const auto& line : wrap(sentence.english, kEnglishSize, kTextWidth)) {
    block.svg += text_line(y, kEnglishSize, true, line);
    // Each English line advances lround(30 × 1.3) = 39 px; Korean lines below advance lround(24 ×
    // 1.3) = 31.
    y += static_cast<int>(std::lround(kEnglishSize * kLineGap));
  }
  // With no Korean lines this stays below the last English line, so the bottom check still covers
  // the English.
  block.last_baseline = y;
  for (const auto& line : wrap(sentence.korean, kKoreanSize, kTextWidth)) {
    // Korean baselines sit 4 px higher. With top 372 and one line each: English at 372, y becomes
    // 411; Korean at 407, y becomes 442; next_top is 472.
    block.last_baseline = y - 4;
    block.svg += text_line(block.last_baseline, kKoreanSize, false, line);
    y += static_cast<int>(std::lround(kKoreanSize * kLineGap));
  }
  block.next_top = y + kRowGap;
  return block;
}

// The unit's first sentences, as many as the sheet holds.
std::string key_sentences(const UnitDraft& unit) {
  std::string blocks;
  int top = kFirstRowY;
  for (std::size_t i = 0; i < unit.sentences.size() && i < kMaxKeySentences; ++i) {
    Block block = sentence_block(i + 1, unit.sentences[i], top);
    // The first block reaching past the bottom ends the list; it and all later sentences are left
    // off the sheet.
    if (block.last_baseline > kSheetBottom) break;
    if (!blocks.empty()) blocks += "\n";
    blocks += block.svg;
    top = block.next_top;
  }
  return blocks;
}

// 7 gives "07"; 12 and 123 are unchanged.
std::string two_digits(std::uint32_t number) {
  return (number < 10 ? "0" : "") + std::to_string(number);
}

// Replaces every `$name` of the template by its value; names the template lacks are left out.
std::string fill(std::string_view text, const std::map<std::string, std::string>& values) {
  std::string out;
  for (std::size_t at = 0; at < text.size();) {
    std::size_t dollar = text.find('$', at);
    out.append(text.substr(at, dollar - at));
    if (dollar == std::string_view::npos) break;
    std::size_t end = dollar + 1;
    while (end < text.size() && (g_ascii_isalnum(text[end]) || text[end] == '_')) ++end;
    auto value = values.find(std::string(text.substr(dollar + 1, end - dollar - 1)));
    // A name without a value stays in the output as written, dollar included.
    out += value != values.end() ? value->second : std::string(text.substr(dollar, end - dollar));
    at = end;
  }
  return out;
}

}  // namespace

std::expected<std::string, std::string> sheet_svg(const UnitDraft& unit) {
  // Label, two spaces and the point, plus padding on both sides.
  double pill =
      text_width(std::string(kPointLabel) + "  " + unit.point, kPointSize) + 2 * kPointPadding;
  if (pill > kPointMaxWidth) {
    return std::unexpected(
        "문법 포인트가 개요 그림의 한 줄에 들어가지 않습니다. 더 짧게 써 주세요.");
  }
  // The left edge is kPointRight minus the width, so the pill ends at the same x whatever its
  // length.
  const int point_width = static_cast<int>(std::lround(pill));
  // A key without a unit number shows as "00".
  const auto number = unit_number(unit.key);
  // sentences goes in unescaped because text_line already escaped each line; sentence_count is the
  // unit's full count even when fewer blocks fit.
  return fill(sheet_template(), {{"number", two_digits(number.value_or(0))},
                                 {"point", escape(unit.point)},
                                 {"point_x", std::to_string(kPointRight - point_width)},
                                 {"point_width", std::to_string(point_width)},
                                 {"title_ko", escape(unit.title)},
                                 {"title_en", escape(unit.title_english)},
                                 {"sentence_count", std::to_string(unit.sentences.size())},
                                 {"sentences", key_sentences(unit)}});
}

}  // namespace tovek
