/*
 * Turns the bytes of a spreadsheet export into trimmed rows of cells. read_table caps the size,
 * table_text decodes to UTF-8, separator picks tab or comma, and split_rows parses quoted CSV
 * while tracking the line each row starts on; read_table then trims cells and drops blank rows and
 * a first row of column names. Source line numbers are kept so later messages point at the right
 * line.
 */
#include "authoring/table_reader.h"

#include <glib.h>

#include <algorithm>
#include <array>
#include <memory>
#include <span>

#include "common/path_text.h"
#include "library/unit_rules.h"

namespace tovek {
namespace {

constexpr std::string_view kUtf8Bom = "\xEF\xBB\xBF";

// g_convert fails on bytes the source encoding cannot map, and the null result becomes the
// encoding message; written is the output length in bytes.
std::expected<std::string, std::string> convert(std::string_view bytes, const char* encoding) {
  gsize written = 0;
  std::unique_ptr<gchar, decltype(&g_free)> text(
      g_convert(bytes.data(), static_cast<gssize>(bytes.size()), "UTF-8", encoding, nullptr,
                &written, nullptr),
      &g_free);
  if (!text) {
    return std::unexpected(
        "표 파일의 글자 인코딩을 알 수 없습니다. UTF-8 또는 CP949(EUC-KR)로 저장해 주세요.");
  }
  return std::string(text.get(), written);
}

// The table as UTF-8 text without a BOM.
std::expected<std::string, std::string> table_text(std::string_view bytes) {
  if (bytes.starts_with(kUtf8Bom)) bytes.remove_prefix(kUtf8Bom.size());
  if (bytes.starts_with("\xFF\xFE") || bytes.starts_with("\xFE\xFF")) {
    auto text = convert(bytes, "UTF-16");
    // Strips U+FEFF when the converter carries the byte-order mark into the output.
    if (text && text->starts_with(kUtf8Bom)) text->erase(0, kUtf8Bom.size());
    return text;
  }
  // Text passing is_valid_utf8 is kept as is; anything else is tried as CP949.
  if (is_valid_utf8(bytes)) return std::string(bytes);
  return convert(bytes, "CP949");
}

// Tab-separated when the first line with text holds a tab: Korean sentences often have commas,
// tabs never.
char separator(std::string_view text) {
  const auto start = text.find_first_not_of("\r\n");
  if (start == std::string_view::npos) return ',';
  // A first line without a newline runs to the end of the text.
  const auto line = text.substr(start, text.find('\n', start) - start);
  return line.find('\t') != std::string_view::npos ? '\t' : ',';
}

// Splits the text into rows of raw cells, each row with the line it starts on.
std::expected<std::vector<TableRow>, std::string> split_rows(std::string_view text, char sep) {
  std::vector<TableRow> rows;
  TableRow row{1, {}};
  std::string cell;
  std::size_t line = 1;
  bool quoted = false;
  bool cell_started = false;  // a quote opens a field only at its start
  for (std::size_t i = 0; i < text.size(); ++i) {
    char c = text[i];
    // Inside quotes a doubled quote is one literal quote and a single one closes the field;
    // separators and line breaks are kept, and breaks still count lines so the next row's number
    // stays right.
    if (quoted) {
      if (c == '"' && i + 1 < text.size() && text[i + 1] == '"') {
        cell += '"';
        ++i;
      } else if (c == '"') {
        quoted = false;
      } else {
        if (c == '\n') ++line;
        cell += c;
      }
    } else if (c == '"' && !cell_started) {
      quoted = cell_started = true;
    } else if (c == sep) {
      row.cells.push_back(std::move(cell));
      cell.clear();
      cell_started = false;
    } else if (c == '\n' || c == '\r') {
      // CRLF counts as one break; a lone CR also ends a row.
      if (c == '\r' && i + 1 < text.size() && text[i + 1] == '\n') ++i;
      row.cells.push_back(std::move(cell));
      rows.push_back(std::move(row));
      row = TableRow{++line, {}};
      cell.clear();
      cell_started = false;
    } else {
      cell += c;
      cell_started = true;
    }
  }
  if (quoted) {
    return std::unexpected(std::to_string(row.line) +
                           "번째 줄: 따옴표로 시작한 칸이 닫히지 않았습니다.");
  }
  // Keeps a last row with no closing line break; a trailing break adds no empty row.
  if (cell_started || !row.cells.empty()) {
    row.cells.push_back(std::move(cell));
    rows.push_back(std::move(row));
  }
  return rows;
}

bool blank(const TableRow& row) {
  return std::ranges::all_of(row.cells, [](const std::string& cell) { return cell.empty(); });
}

bool names_column(std::string_view cell, std::span<const std::string_view> names) {
  std::unique_ptr<gchar, decltype(&g_free)> folded(
      g_utf8_casefold(cell.data(), static_cast<gssize>(cell.size())), &g_free);
  return std::ranges::find(names, std::string_view(folded.get())) != names.end();
}

// A first row of column names: its Korean or its English column is headed by a name.
bool header_row(const TableRow& row) {
  static constexpr std::array<std::string_view, 7> korean = {
      "한국어", "한글", "국문", "우리말", "korean", "문장", "한국어 문장"};
  static constexpr std::array<std::string_view, 6> english = {"영어",      "영문", "english",
                                                              "영어 문장", "정답", "모범답안"};
  // cells[0] always exists, because split_rows pushes a cell before every row.
  return names_column(row.cells[0], korean) ||
         (row.cells.size() > 1 && names_column(row.cells[1], english));
}

}  // namespace

std::expected<std::vector<TableRow>, std::string> read_table(std::string_view bytes) {
  if (bytes.size() > kMaxTableBytes) {
    return std::unexpected("표 파일이 너무 큽니다. 한 유닛의 표는 1MB까지 읽습니다.");
  }
  auto text = table_text(bytes);
  if (!text) return std::unexpected(text.error());
  auto rows = split_rows(*text, separator(*text));
  if (!rows) return rows;
  std::vector<TableRow> kept;
  for (auto& row : *rows) {
    // Trimming comes first, so rows holding only spaces count as blank.
    for (auto& cell : row.cells) cell = std::string(trim_white_space(cell));
    if (!blank(row)) kept.push_back(std::move(row));
  }
  // Only the first kept row is tested, so a header after blank lines is still removed.
  if (!kept.empty() && header_row(kept.front())) kept.erase(kept.begin());
  return kept;
}

}  // namespace tovek
