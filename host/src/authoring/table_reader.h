#pragma once

#include <cstddef>
#include <expected>
#include <string>
#include <string_view>
#include <vector>

namespace tovek {

// One non-blank row of a table with its cells trimmed; `line` is where it starts (from 1).
struct TableRow {
  std::size_t line = 0;
  std::vector<std::string> cells;
};

// Tables larger than this are refused before they are read: a unit is a lesson, not a book.
inline constexpr std::size_t kMaxTableBytes = std::size_t{1} << 20;

// Reads a table saved by a spreadsheet or typed by hand: UTF-8 with or without a BOM, UTF-16 with
// a BOM (Excel's "Unicode text"), or CP949 (what Korean Excel writes as "CSV"); tab-separated
// when the first row holds a tab, else comma-separated; fields in double quotes may hold
// separators, line breaks and doubled quotes. Blank rows are left out, and so is a first row of
// column names (한국어, 영어, 허용답안, …). The error is a Korean message.
std::expected<std::vector<TableRow>, std::string> read_table(std::string_view bytes);

}  // namespace tovek
