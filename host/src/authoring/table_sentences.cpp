/*
 * Turns table rows into draft sentences, stopping at the first bad row. row_sentence takes column
 * 1 as Korean, column 2 as English and any non-empty later cells as answers in order;
 * table_sentences rejects a Korean text already seen, naming both lines, and rejects an empty
 * result.
 */
#include "authoring/table_sentences.h"

#include <map>

namespace tovek {
namespace {

std::string at_line(std::size_t line, std::string_view what) {
  return std::to_string(line) + "번째 줄: " + std::string(what);
}

std::expected<DraftSentence, std::string> row_sentence(const TableRow& row) {
  // Missing cells read as empty, so a one-column row fails with the no-English message.
  const auto cell = [&row](std::size_t i) { return i < row.cells.size() ? row.cells[i] : ""; };
  DraftSentence sentence{cell(0), cell(1), {}};
  if (sentence.korean.empty()) return std::unexpected(at_line(row.line, "한국어 문장이 없습니다."));
  if (sentence.english.empty()) return std::unexpected(at_line(row.line, "영어 문장이 없습니다."));
  for (std::size_t i = 2; i < row.cells.size(); ++i) {
    if (!row.cells[i].empty()) sentence.answers.push_back(row.cells[i]);
  }
  return sentence;
}

}  // namespace

std::expected<std::vector<DraftSentence>, std::string> table_sentences(
    const std::vector<TableRow>& rows) {
  std::vector<DraftSentence> sentences;
  std::map<std::string, std::size_t> line_of_korean;
  for (const auto& row : rows) {
    auto sentence = row_sentence(row);
    if (!sentence) return std::unexpected(sentence.error());
    // The map keeps the first line of each exact Korean text; emplace leaves it unchanged on a
    // repeat.
    auto [earlier, fresh] = line_of_korean.emplace(sentence->korean, row.line);
    if (!fresh) {
      // One Korean prompt with two model sentences leaves the learner guessing which is wanted.
      return std::unexpected(at_line(
          row.line,
          "같은 한국어 문장이 " + std::to_string(earlier->second) + "번째 줄에도 있습니다."));
    }
    sentences.push_back(std::move(*sentence));
  }
  if (sentences.empty()) return std::unexpected("표에 문장이 없습니다.");
  return sentences;
}

}  // namespace tovek
